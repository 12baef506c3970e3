// Human-readable lines of a recognised barcode that a PDF writer printed in
// pieces: several runs on one line (an EAN's digit groups are placed one by
// one) or a long text wrapped over lines below a two-dimensional symbol.

#include "pdfimport/BarcodeRecognition.h"

#include <algorithm>
#include <cmath>

namespace marvolect {

namespace {

struct Run
{
    size_t index = 0;
    double along = 0;
    double across = 0;
    QString text;
};

// Runs whose across offsets lie within a third of the font size form a line.
std::vector<std::vector<Run>> linesOf(std::vector<Run> runs, double fontSize)
{
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.across < b.across; });
    std::vector<std::vector<Run>> lines;
    for (Run& run : runs) {
        if (lines.empty() || run.across - lines.back().front().across > fontSize / 3)
            lines.emplace_back();
        lines.back().push_back(std::move(run));
    }
    for (std::vector<Run>& line : lines)
        std::stable_sort(line.begin(), line.end(), [](const Run& a, const Run& b) { return a.along < b.along; });
    return lines;
}

} // namespace

QString withoutSpaces(const QString& text)
{
    QString result;
    for (const QChar c : text) {
        if (!c.isSpace())
            result += c;
    }
    return result;
}

bool takeSplitCaption(PdfBarcode& barcode, const std::vector<PdfText>& texts, std::vector<bool>& taken,
                      const Space& space, double before, double after, int leastRuns, const QString& caption)
{
    const QString target = withoutSpaces(caption.isEmpty() ? barcode.text : caption);
    if (target.isEmpty())
        return false;
    const double angle = std::atan2(space.uy, space.ux) * 180 / M_PI;
    // Pieces are tried only when they are part of the data, so unrelated
    // texts near the symbol never join a caption.
    std::vector<Run> runs;
    double fontSize = 0;
    for (size_t i = 0; i < texts.size() && runs.size() < 256; ++i) {
        const PdfText& line = texts[i];
        if (taken[i] || !(line.fontSize > 0 && line.fontSize <= 512) ||
            std::abs(std::remainder(line.angle - angle, 360.0)) > 4)
            continue;
        const double dx = line.x - space.x;
        const double dy = line.y - space.y;
        const double along = dx * space.ux + dy * space.uy;
        const double across = dx * space.vx + dy * space.vy;
        const double centre = along + line.width / 2;
        const QString piece = withoutSpaces(line.text);
        if (centre < -before || centre > space.width + after || across < space.height - 2 || piece.isEmpty() ||
            !target.contains(piece))
            continue;
        runs.push_back({i, along, across, piece});
        fontSize = std::max(fontSize, line.fontSize);
    }
    if (runs.empty())
        return false;
    const std::vector<std::vector<Run>> lines = linesOf(std::move(runs), fontSize);
    const double firstReach = space.height + (fontSize <= 12 ? 12 : fontSize);
    for (size_t first = 0; first < lines.size() && lines[first].front().across <= firstReach; ++first) {
        for (size_t start = 0; start < lines[first].size(); ++start) {
            QString joined;
            std::vector<const Run*> used;
            size_t row = first;
            size_t k = start;
            while (true) {
                const Run& run = lines[row][k];
                joined += run.text;
                used.push_back(&run);
                if (!target.startsWith(joined))
                    break;
                if (joined.size() == target.size()) {
                    if (int(used.size()) < leastRuns)
                        break;
                    for (const Run* piece : used)
                        taken[piece->index] = true;
                    takeCaption(barcode, texts[used.front()->index], space.height);
                    barcode.height += used.back()->across - used.front()->across;
                    return true;
                }
                if (++k < lines[row].size())
                    continue;
                // A wrapped caption goes on at the start of the next line.
                const double step = row + 1 < lines.size() ? lines[row + 1].front().across - lines[row].front().across : 0;
                if (!(step >= 0.8 * fontSize && step <= 1.6 * fontSize))
                    break;
                ++row;
                k = 0;
            }
        }
    }
    return false;
}

} // namespace marvolect
