/*
 * Presents a printer settings form to QML as titled groups of choice lists, with each setting's
 * current choice index and custom number, and turns picks from QML back into changes of that form.
 * The model keeps a reference to the form, so the form must outlive it. Every change goes through
 * change(), which emits changed() whether or not the form accepted it. A current value
 * "Custom.<number>" is treated as the choice whose keyword is "Custom".
 */
#include "PrinterSettingsModel.h"

#include "language/Translation.h"

#include <QVariantMap>

namespace marvolect {
namespace {

const QString kCustom = QStringLiteral("Custom");

// A custom number counts as the "Custom" entry of the choices.
int choiceIndex(const PrinterSetting& setting)
{
    // For a current value of "Custom.12.5", the entry found is the one whose keyword is "Custom";
    // -1 means no choice matched.
    const bool custom = setting.current.startsWith(kCustom + u'.');
    for (qsizetype i = 0; i < setting.choices.size(); ++i) {
        if (setting.choices.at(i).keyword == (custom ? kCustom : setting.current))
            return int(i);
    }
    return -1;
}

} // namespace

PrinterSettingsModel::PrinterSettingsModel(PrinterSettingsForm& form, QObject* parent)
    : QObject(parent), m_form(form)
{
}

QVariantList PrinterSettingsModel::groups() const
{
    QVariantList groups;
    QString title;
    QVariantList settings;
    auto flush = [&] {
        if (!settings.isEmpty())
            groups.append(QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("settings"), settings}});
        settings.clear();
    };
    for (const PrinterSetting& setting : m_form.settings) {
        // Settings are grouped only while the same title runs on, so titles A, A, B, A give three
        // groups; flush never emits an empty group.
        if (setting.group != title) {
            flush();
            title = setting.group;
        }
        // A custom paper the form opened on is named by its size.
        const bool customPaper = !setting.numeric && setting.current.startsWith(kCustom + u'.');
        QVariantList choices;
        for (const PrinterSettingChoice& choice : setting.choices) {
            const QString text = customPaper && choice.keyword == kCustom
                                     ? tx("Benutzerdefiniert (%1)").arg(setting.current.mid(kCustom.size() + 1))
                                     : choice.text;
            choices.append(QVariantMap{{QStringLiteral("keyword"), choice.keyword}, {QStringLiteral("text"), text}});
        }
        settings.append(QVariantMap{
            {QStringLiteral("keyword"), setting.keyword},
            {QStringLiteral("text"), setting.text},
            {QStringLiteral("choices"), choices},
            {QStringLiteral("numeric"), setting.numeric},
            {QStringLiteral("integer"), setting.integer},
            {QStringLiteral("minimum"), setting.minimum},
            {QStringLiteral("maximum"), setting.maximum},
        });
    }
    flush();
    return groups;
}

QVariantMap PrinterSettingsModel::indexes() const
{
    QVariantMap map;
    for (const PrinterSetting& setting : m_form.settings)
        map.insert(setting.keyword, choiceIndex(setting));
    return map;
}

QVariantMap PrinterSettingsModel::numbers() const
{
    QVariantMap map;
    for (const PrinterSetting& setting : m_form.settings) {
        if (!setting.numeric)
            continue;
        const bool custom = setting.current.startsWith(kCustom + u'.');
        // A custom value yields its number, for example "Custom.12.5" gives 12.5; any other value
        // falls back to the minimum.
        map.insert(setting.keyword, custom ? setting.current.mid(kCustom.size() + 1).toDouble() : setting.minimum);
    }
    return map;
}

bool PrinterSettingsModel::choose(const QString& keyword, int index)
{
    for (const PrinterSetting& setting : m_form.settings) {
        // An unknown keyword or an out-of-range index returns false without emitting changed().
        if (setting.keyword == keyword && index >= 0 && index < setting.choices.size())
            return change(keyword, setting.choices.at(index).keyword);
    }
    return false;
}

bool PrinterSettingsModel::chooseNumber(const QString& keyword, double value)
{
    // Ten significant digits: 12.5 is sent as "Custom.12.5".
    return change(keyword, kCustom + u'.' + QString::number(value, 'g', 10));
}

bool PrinterSettingsModel::change(const QString& keyword, const QString& choice)
{
    const bool changed = changePrinterSetting(m_form, keyword, choice, m_message);
    emit this->changed();
    return changed;
}

} // namespace marvolect
