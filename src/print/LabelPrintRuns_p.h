#pragma once
// Module-internal: a prepared job's pages painted in runs on several
// threads, each run a PDF of its own, joined in page order.

#include "print/LabelPrint.h"

class QIODevice;
class QPdfWriter;

namespace marvolect {

// The threads a print paints on: one per core the process may use.
int printThreadCount();

// Title, creator and resolution of a print PDF.
void setUpPrintPdf(QPdfWriter& writer, const QString& title);

// Writes the job's pages as one PDF into `output`. With more than one
// thread and enough pages the runs are painted at once into unnamed files
// in `folder` and joined in order; progress, page hand-over and cancel
// polls reach `control` from the calling thread only, in page order.
bool writePdfPages(const LabelPrintJob& job, QIODevice& output, const QString& folder, int threads,
                   QString& error, const LabelPrintControl& control);

} // namespace marvolect
