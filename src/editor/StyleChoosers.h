#pragma once
// Qt's widget font and colour dialogs for QML, in the program language:
// their texts have the room they need ("Durchgestrichen", "Hexadezimal"),
// and they open on the value the caller gives (the object's own font or
// colour). QML declares them like Qt Quick's FontDialog and ColorDialog.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>

class QDialog;

namespace marvolect {

// One widget dialog shown over the program's window and handed back by
// `accepted` or `rejected`; the subclass makes it and takes its choice.
class WidgetDialogHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER m_title NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    ~WidgetDialogHost() override;
    bool visible() const;
    Q_INVOKABLE void open();
    Q_INVOKABLE void reject();

signals:
    void changed();
    void visibleChanged();
    void accepted();
    void rejected();

protected:
    explicit WidgetDialogHost(QObject* parent);
    // The dialog on the present value, titled `title`.
    virtual QDialog* make(const QString& title) = 0;
    // Takes the choice of an accepted dialog.
    virtual void take(QDialog& dialog) = 0;

private:
    QString m_title;
    QPointer<QDialog> m_dialog;
};

class FontPicker : public WidgetDialogHost
{
    Q_OBJECT
    Q_PROPERTY(QFont selectedFont MEMBER m_font NOTIFY changed)

public:
    explicit FontPicker(QObject* parent = nullptr);

protected:
    QDialog* make(const QString& title) override;
    void take(QDialog& dialog) override;

private:
    QFont m_font;
};

class ColourPicker : public WidgetDialogHost
{
    Q_OBJECT
    Q_PROPERTY(QColor selectedColor MEMBER m_colour NOTIFY changed)

public:
    explicit ColourPicker(QObject* parent = nullptr);

protected:
    QDialog* make(const QString& title) override;
    void take(QDialog& dialog) override;

private:
    QColor m_colour;
};

} // namespace marvolect
