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

class FontPicker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER m_title NOTIFY changed)
    Q_PROPERTY(QFont selectedFont MEMBER m_font NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    explicit FontPicker(QObject* parent = nullptr);
    ~FontPicker() override;
    bool visible() const;
    Q_INVOKABLE void open();
    Q_INVOKABLE void reject();

signals:
    void changed();
    void visibleChanged();
    void accepted();
    void rejected();

private:
    QString m_title;
    QFont m_font;
    QPointer<QDialog> m_dialog;
};

class ColourPicker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER m_title NOTIFY changed)
    Q_PROPERTY(QColor selectedColor MEMBER m_colour NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    explicit ColourPicker(QObject* parent = nullptr);
    ~ColourPicker() override;
    bool visible() const;
    Q_INVOKABLE void open();
    Q_INVOKABLE void reject();

signals:
    void changed();
    void visibleChanged();
    void accepted();
    void rejected();

private:
    QString m_title;
    QColor m_colour;
    QPointer<QDialog> m_dialog;
};

} // namespace marvolect
