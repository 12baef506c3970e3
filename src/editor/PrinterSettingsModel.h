#pragma once
// The driver settings dialog's back end: a queue's PPD options as groups of
// choices for QML, changed one at a time under the PPD's constraints.

#include "print/PrinterDriver.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

namespace marvolect {

class PrinterSettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString printer READ printer CONSTANT)
    // [{title, settings: [{keyword, text, choices: [{keyword, text}],
    //   numeric, integer, minimum, maximum}]}] in the PPD's order.
    Q_PROPERTY(QVariantList groups READ groups CONSTANT)
    // keyword -> index of the current choice (-1 for none)
    Q_PROPERTY(QVariantMap indexes READ indexes NOTIFY changed)
    // keyword -> the custom number of a numeric setting (its minimum when none is chosen)
    Q_PROPERTY(QVariantMap numbers READ numbers NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    explicit PrinterSettingsModel(PrinterSettingsForm& form, QObject* parent = nullptr);

    QString printer() const { return m_form.printer; }
    QVariantList groups() const;
    QVariantMap indexes() const;
    QVariantMap numbers() const;
    QString message() const { return m_message; }

    // Chooses the entry at `index` of a setting's choices; false with the
    // message when the driver refuses it.
    Q_INVOKABLE bool choose(const QString& keyword, int index);
    // A custom option's number.
    Q_INVOKABLE bool chooseNumber(const QString& keyword, double value);

signals:
    void changed();

private:
    bool change(const QString& keyword, const QString& choice);

    PrinterSettingsForm& m_form;
    QString m_message;
};

} // namespace marvolect
