// The view options: clamped and stored at once, notified only on change,
// and read back by the next view.

#include "editor_fixtures.h"
#include "testmain.h"

#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Returns the raw settings value for key, which is an invalid QVariant when the key was never
// written. The tests use this to tell "nothing stored" apart from a stored default.
QVariant stored(const char* key)
{
    return applicationSettings().value(QLatin1String(key));
}

} // namespace

class TestLabelViewOptions : public QObject
{
    Q_OBJECT

private slots:
    // Each test function starts with empty settings. A value stored by an earlier test would
    // otherwise become the next view's start value, because a new view reads the stored options.
    void init() { clearSettings(); }

    void defaults()
    {
        LabelView view;
        QCOMPARE(view.gridMm(), 1.0);
        QVERIFY(!view.showGrid());
        QVERIFY(!view.snapToGrid());
        QVERIFY(view.showPrintableArea());
        QVERIFY(!view.rotateAroundCenter());
        QVERIFY(view.showFormatFrames());
        QVERIFY(!view.editingLocked());
    }

    // The lower bound 0.1 catches zero, negative and NaN input, and the upper bound is 50. For
    // example, 80 is stored as 50 and 2.5 passes unchanged.
    void gridIsClampedAndStored_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << 0.0 << 0.1;
        QTest::newRow("negative") << -3.0 << 0.1;
        QTest::newRow("not a number") << qQNaN() << 0.1;
        QTest::newRow("too large") << 80.0 << 50.0;
        QTest::newRow("in range") << 2.5 << 2.5;
    }
    void gridIsClampedAndStored()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        LabelView view;
        // Every expected value differs from the default 1.0, so each row must notify exactly once,
        // even the clamped ones.
        QSignalSpy changed(&view, &LabelView::gridChanged);
        view.setGridMm(value);
        QCOMPARE(view.gridMm(), expected);
        QCOMPARE(stored("display/gridMm").toDouble(), expected);
        QCOMPARE(changed.count(), 1);
        // A new view starts from the stored value.
        QCOMPARE(LabelView().gridMm(), expected);
    }

    void equalGridWritesNothing()
    {
        LabelView view;
        view.setGridMm(2.0);
        // Removing the key after the first write means any further write would make the key
        // reappear. Setting the same 2.0 again must neither notify nor touch the settings.
        applicationSettings().remove(QStringLiteral("display/gridMm"));
        QSignalSpy changed(&view, &LabelView::gridChanged);
        view.setGridMm(2.0);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!stored("display/gridMm").isValid());
    }

    void storedGridIsClampedOnStart_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << QVariant(0.0) << 0.1;
        QTest::newRow("eighty") << QVariant(80.0) << 50.0;
        // A stored value that does not convert to a number falls to the lower bound 0.1, just as
        // zero does.
        QTest::newRow("not a number") << QVariant(QStringLiteral("fein")) << 0.1;
    }
    void storedGridIsClampedOnStart()
    {
        QFETCH(QVariant, value);
        QFETCH(double, expected);
        applicationSettings().setValue(QStringLiteral("display/gridMm"), value);
        QCOMPARE(LabelView().gridMm(), expected);
    }

    void flagsAreStoredAndNotifiedOnChange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("initial");
        QTest::newRow("showGrid") << QStringLiteral("display/showGrid") << false;
        QTest::newRow("snapToGrid") << QStringLiteral("display/snapToGrid") << false;
        QTest::newRow("showPrintableArea") << QStringLiteral("display/showPrintableArea") << true;
        QTest::newRow("rotateAroundCenter") << QStringLiteral("display/rotateAroundCenter") << false;
    }
    void flagsAreStoredAndNotifiedOnChange()
    {
        QFETCH(QString, key);
        QFETCH(bool, initial);
        // The data tag doubles as the property name, so every row name must match the declared
        // property exactly. QObject::setProperty returns false for an undeclared name, which the
        // checks below would catch.
        const QByteArray property = QTest::currentDataTag();
        LabelView view;
        QCOMPARE(view.property(property).toBool(), initial);
        // The spy watches gridChanged for every flag in the table, so each of these four toggles
        // is expected to notify through that one signal.
        QSignalSpy changed(&view, &LabelView::gridChanged);
        // Writing the current value is no change: there is no signal, and the key stays absent
        // because init cleared the settings.
        QVERIFY(view.setProperty(property, initial));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!applicationSettings().contains(key));
        QVERIFY(view.setProperty(property, !initial));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(view.property(property).toBool(), !initial);
        QCOMPARE(applicationSettings().value(key).toBool(), !initial);
        // A fresh view reads the toggled flag back from the settings.
        QCOMPARE(LabelView().property(property).toBool(), !initial);
    }

    // Format frames default to true, so setting true is no change and must not notify. Only the
    // switch to false counts, and it notifies through its own signal.
    void formatFramesNotifyOnlyOnChange()
    {
        LabelView view;
        QSignalSpy changed(&view, &LabelView::showFormatFramesChanged);
        view.setShowFormatFrames(true);
        QCOMPARE(changed.count(), 0);
        view.setShowFormatFrames(false);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!view.showFormatFrames());
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewOptions)
#include "tst_labelview_options.moc"
