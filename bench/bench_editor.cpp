// Editing speed: one object moved per commit on a label of 20 and of 199
// objects (texts, Code 128, EAN-13, QR codes, shapes), and of 20 with a
// photo among them, the 1200 x 800 item painted after each commit. Goal: 60 commits plus paints per second for 20
// objects on one core.

#include "bench_photo.h"
#include "editor/LabelView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>

using namespace marvolect;

namespace {

EtkObject object(int i)
{
    EtkObject o;
    o.x = 2 + (i % 10) * 9.5;
    o.y = 2 + (i / 10 % 6) * 9.5;
    o.width = o.storedWidth = 9;
    o.height = o.storedHeight = 9;
    o.fontFamily = QStringLiteral("Liberation Sans");
    switch (i % 5) {
    case 0:
        o.kind = ObjectKind::Text;
        o.text = QStringLiteral("Text %1").arg(i);
        o.textFitMode = 0;
        break;
    case 1:
        o.kind = ObjectKind::Barcode;
        o.barcodeType = 21; // Code 128
        o.text = QStringLiteral("MV%1").arg(i, 6, 10, QLatin1Char('0'));
        break;
    case 2:
        o.kind = ObjectKind::Barcode;
        o.barcodeType = 1; // EAN-13
        o.text = QStringLiteral("400638133393");
        break;
    case 3:
        o.kind = ObjectKind::Barcode;
        o.barcodeType = 26; // QR
        o.text = QStringLiteral("https://example.org/%1").arg(i);
        break;
    default:
        o.kind = ObjectKind::Shape;
        o.shapeType = i % 3;
        o.strokeMm = 0.3;
        break;
    }
    return o;
}

// Texts and barcodes each stay within the per-kind limit; the rest are shapes.
EtkDocument label(int count)
{
    EtkDocument document = newEtkDocument();
    int texts = 0, barcodes = 0;
    for (int i = 0; document.objects.size() < count; ++i) {
        EtkObject o = object(i);
        if ((o.kind == ObjectKind::Text && ++texts > etkMaxObjectsPerKind)
            || (o.kind == ObjectKind::Barcode && ++barcodes > etkMaxObjectsPerKind))
            o = object(4);
        document.objects.append(o);
    }
    return document;
}

void measure(int count, bool withPhoto = false)
{
    LabelView view;
    view.setSize(QSizeF(1200, 800));
    EtkDocument start = label(count);
    if (withPhoto)
        start.objects.last() = benchPhoto();
    if (!view.setDocument(start, QUrl())) {
        std::printf("%d objects: %s\n", count, qPrintable(view.status()));
        return;
    }
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    int rounds = 0;
    qint64 commitNs = 0;
    while (timer.elapsed() < 3000) {
        EtkDocument document = view.document();
        document.objects[rounds % count].x += rounds % 2 ? -0.5 : 0.5;
        QElapsedTimer commitTimer;
        commitTimer.start();
        if (!view.commit(std::move(document), {rounds % count})) {
            std::printf("%d objects: %s\n", count, qPrintable(view.status()));
            return;
        }
        commitNs += commitTimer.nsecsElapsed();
        image.fill(Qt::white);
        QPainter painter(&image);
        view.paint(&painter);
        ++rounds;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%3d objects%s: %7.1f commits+paints/s (commit %.2f ms, paint %.2f ms)\n", count,
                withPhoto ? " with a photo" : "", rounds / seconds,
                commitNs / 1e6 / rounds, (timer.nsecsElapsed() - commitNs) / 1e6 / rounds);
}

// A move drag over 50 selected objects of a 199-object label: per pointer
// event the selection moved on a copy, the offsets and a paint with the drag
// data, done as the view does it through its own preview path; then the
// release: one nudge (one commit) and a repaint.
void measureMove()
{
    LabelView view;
    view.setSize(QSizeF(1200, 800));
    if (!view.setDocument(label(199), QUrl())) {
        std::printf("move: %s\n", qPrintable(view.status()));
        return;
    }
    QList<int> selection;
    for (int i = 0; i < 50; ++i)
        selection.append(i * 3);
    view.setSelection(selection);
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    // Pointer events sent straight to the item, as a window would deliver them.
    const QPointF press = view.pageTransform().map(QPointF(view.document().objects.at(0).x + 1,
                                                           view.document().objects.at(0).y + 1));
    auto send = [&view](QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    QElapsedTimer timer;
    timer.start();
    int frames = 0;
    while (timer.elapsed() < 3000) {
        send(QEvent::MouseMove, press + QPointF(10 + frames % 40, frames % 30), Qt::LeftButton);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.paint(&painter);
        ++frames;
    }
    send(QEvent::MouseButtonRelease, press, Qt::NoButton);
    if (view.undoCount() != 0 || view.dragStarted())
        std::printf("move: the drag did not end cleanly\n");
    std::printf("move preview, 50 of 199 objects: %7.1f frames/s\n", frames / (timer.nsecsElapsed() / 1e9));

    timer.restart();
    int releases = 0;
    while (timer.elapsed() < 3000) {
        if (!view.nudgeSelected(releases % 2 ? -0.5 : 0.5, 0)) {
            std::printf("move: %s\n", qPrintable(view.status()));
            return;
        }
        image.fill(Qt::white);
        QPainter painter(&image);
        view.paint(&painter);
        ++releases;
    }
    std::printf("move release, 50 of 199 objects: %7.1f nudges+paints/s\n", releases / (timer.nsecsElapsed() / 1e9));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    measure(20);
    measure(199);
    measure(20, true);
    measureMove();
    return 0;
}
