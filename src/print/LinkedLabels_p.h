#pragma once
// Module-internal: reading a label's links and walking a print group depth
// first. The walk is generic over what it does with each linked label (the
// print job prepares it, the print dialog lists its inputs).

#include "document/EtkFile.h"
#include "language/Translation.h"
#include "print/LabelPrintJob_p.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

namespace marvolect {

// One accepted link line.
struct LinkedLabel
{
    QString path; // canonical absolute path of the linked file
    int quantity = 0; // 0..10000; 0 = typed at print
};

// A group never nests deeper than this many label files.
inline constexpr qsizetype kMaxLinkChain = 32;

// The absolute path a link's file part names; never fails.
QString resolveLink(QString link, const QString& labelPath);

// Appends the accepted lines of `text`; false on a malformed line (the
// links before it stay) or on cancellation.
bool readLinks(const QString& text, const QString& labelPath, QList<LinkedLabel>& links, QString& error,
               const LabelPrintControl& control);

// Whether two canonical label paths name the same file: exact where the
// file system tells case apart.
bool sameLabelFile(const QString& a, const QString& b);

// Visits the labels that `document` links, each once per link line, with
// `visitor(const EtkDocument&, const LinkedLabel&, const QString& key)`;
// the visitor walks further down itself. `chain` holds the ancestor labels
// and is restored after every visit.
template<typename Visitor>
bool visitLinkedLabels(const EtkDocument& document, const QString& labelPath, const QString& key,
                       QStringList& chain, QString& error, Visitor&& visitor, const LabelPrintControl& control)
{
    if (!document.printSettings || document.printSettings->linkedLabels.trimmed().isEmpty())
        return true;
    if (chain.size() >= kMaxLinkChain) {
        error = tx("Die Druckgruppe enthält zu viele verschachtelte Verknüpfungen.");
        return false;
    }
    QList<LinkedLabel> links;
    if (!readLinks(document.printSettings->linkedLabels, labelPath, links, error, control))
        return false;
    for (qsizetype k = 0; k < links.size(); ++k) {
        if (cancelled(control, error))
            return false;
        const LinkedLabel& link = links.at(k);
        for (const QString& ancestor : std::as_const(chain)) {
            if (sameLabelFile(ancestor, link.path)) {
                error = tx("Zyklische Etikettenverknüpfung. %1").arg(link.path);
                return false;
            }
        }
        const QString fileName = QFileInfo(link.path).fileName();
        EtkDocument linked;
        if (!loadEtk(link.path, linked, error)) {
            skippedLinkedLabels().append(tx("Verknüpftes Etikett %1: %2").arg(fileName, error));
            error.clear();
            continue;
        }
        const QString number = QString::number(k + 1);
        const QString linkKey = key.isEmpty() ? number : key + QLatin1Char('.') + number;
        chain.append(link.path);
        const bool visited = visitor(std::as_const(linked), link, linkKey);
        chain.removeLast();
        if (!visited) {
            error.prepend(tx("Verknüpftes Etikett %1. ").arg(fileName));
            return false;
        }
    }
    return true;
}

} // namespace marvolect
