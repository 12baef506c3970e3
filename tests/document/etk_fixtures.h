/*
 * Test helpers for the label model: they build EtkObject values from rectangles, compare numbers
 * and rectangles within a fixed tolerance, and provide two check macros that print both values
 * when a comparison fails.
 */
#pragma once
// Small builders and comparisons shared by the label model tests.

#include "document/EtkDocument.h"

#include <QRectF>
#include <QString>
#include <QtTest>

#include <cmath>
#include <limits>

namespace marvolect::testing {

// Shared infinity and NaN for tests that feed out-of-range numbers into the model.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Copies the rectangle's corner and size into the object; `number` defaults to 0.
inline EtkObject makeObject(ObjectKind kind, const QRectF& box, int number = 0)
{
    EtkObject object;
    object.kind = kind;
    object.x = box.x();
    object.y = box.y();
    object.width = box.width();
    object.height = box.height();
    object.number = number;
    return object;
}

inline EtkObject makeFrame(int frameNumber, const QRectF& box)
{
    EtkObject frame = makeObject(ObjectKind::Frame, box);
    frame.frameNumber = frameNumber;
    return frame;
}

inline QRectF boxOf(const EtkObject& object)
{
    return QRectF(object.x, object.y, object.width, object.height);
}

// Absolute tolerance of 1e-9, so near(1.0, 1.0 + 1e-10) is true; NaN is never near anything, and
// near(inf, inf) is false because inf - inf is NaN.
inline bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// All four parts must be within the tolerance, so rectangles holding NaN or infinity never match.
inline bool sameRect(const QRectF& a, const QRectF& b)
{
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width())
        && near(a.height(), b.height());
}

inline QString describe(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace marvolect::testing

// Each argument is evaluated once into a local, and do/while(false) makes the macro one statement;
// on failure QVERIFY2 leaves the test function and prints both rectangles.
#define ETK_COMPARE_RECT(actual, expected)                                                          \
    do {                                                                                            \
        const QRectF etkActual_ = (actual);                                                         \
        const QRectF etkExpected_ = (expected);                                                     \
        QVERIFY2(marvolect::testing::sameRect(etkActual_, etkExpected_),                            \
                 qPrintable(QStringLiteral("got %1, expected %2")                                   \
                                .arg(marvolect::testing::describe(etkActual_),                      \
                                     marvolect::testing::describe(etkExpected_))));                 \
    } while (false)

// The actual value is printed with 17 significant digits, so even a difference below the tolerance
// shows in the message.
#define ETK_COMPARE_NEAR(actual, expected)                                                          \
    do {                                                                                            \
        const double etkA_ = (actual);                                                              \
        const double etkE_ = (expected);                                                            \
        QVERIFY2(marvolect::testing::near(etkA_, etkE_),                                            \
                 qPrintable(QStringLiteral("got %1, expected %2").arg(etkA_, 0, 'g', 17).arg(etkE_))); \
    } while (false)
