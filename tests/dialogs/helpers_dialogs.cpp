/*
 * Sets up each dialog test and drives it like a user. The constructor loads a host window holding
 * a LabelView. openLabel writes a label into the harness's temporary folder and opens it there.
 * create builds a dialog from its component, sets `editor` and `parent` before completion, and
 * keeps a guarded pointer so the destructor deletes whatever is still alive. click, doubleClick,
 * type, reveal and whenShown find their target through control, which searches only visible items,
 * and wait for the window to polish before acting. Failures call QTest::qFail and return false or
 * null for the caller to check.
 */
#include "helpers_dialogs.h"

#include "document/EtkFile.h"
#include "shell/QmlStart.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

#include <array>

namespace marvolect::testing {

namespace {

// The host: the canvas at the size the label windows start with.
constexpr char hostQml[] = R"(
import QtQuick
import MarvolectVyx
Window {
    width: 1320
    height: 820
    LabelView {
        objectName: "labelView"
        width: 532
        height: 332
    }
}
)";

// objectName is checked first. Accessible.name is an attached property, so it is read through
// QQmlProperty in the item's QML context; an item without a context can match only by objectName.
bool named(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return true;
    QQmlContext* context = qmlContext(item);
    return context && QQmlProperty(item, QStringLiteral("Accessible.name"), context).read().toString() == name;
}

// Depth first, visible items only: closed popups and hidden pages keep
// their items, and a test must not drive what a user cannot see.
QQuickItem* findVisible(QQuickItem* under, const QString& name)
{
    // Children are tried in childItems order, and a hidden child's whole subtree is skipped. So
    // the first visible match wins, even when a hidden item with the same name comes earlier.
    for (QQuickItem* child : under->childItems()) {
        if (!child->isVisible())
            continue;
        if (named(child, name))
            return child;
        if (QQuickItem* found = findVisible(child, name))
            return found;
    }
    return nullptr;
}

// An editable combo or spin box takes typed text in its content item.
QQuickItem* textTarget(QQuickItem* item)
{
    // The check goes by Qt Quick Controls' class names. A box that is not editable, or has no
    // content item, takes the text itself.
    if ((item->inherits("QQuickComboBox") || item->inherits("QQuickSpinBox")) && item->property("editable").toBool()) {
        if (auto* content = item->property("contentItem").value<QQuickItem*>())
            return content;
    }
    return item;
}

} // namespace

DialogHarness::DialogHarness()
{
    withoutPrinters();
    QString error;
    // A failed load only records the failure. ready() then reports false, because view() finds no
    // "labelView".
    if (!host.loadData(hostQml, error))
        QTest::qFail(qPrintable(QStringLiteral("host window: ") + error), __FILE__, __LINE__);
}

DialogHarness::~DialogHarness()
{
    // A dialog destroyed elsewhere leaves a null QPointer, and deleting null does nothing.
    for (const QPointer<QObject>& dialog : std::as_const(dialogs))
        delete dialog.data();
}

LabelView* DialogHarness::view() const
{
    return qobject_cast<LabelView*>(host.item(QStringLiteral("labelView")));
}

bool DialogHarness::openLabel(const EtkDocument& document, const QString& fileName)
{
    QString error;
    // The label is saved at path(fileName) in the temporary folder and opened by its file URL.
    // Either failure fails the running test as well as returning false.
    if (!view() || !saveEtk(path(fileName), document, error)) {
        QTest::qFail(qPrintable(QStringLiteral("writing the label: ") + error), __FILE__, __LINE__);
        return false;
    }
    if (!view()->openDocument(QUrl::fromLocalFile(path(fileName)))) {
        QTest::qFail(qPrintable(QStringLiteral("opening the label: ") + view()->status()), __FILE__, __LINE__);
        return false;
    }
    return true;
}

QObject* DialogHarness::create(const QString& name, const QVariantMap& properties)
{
    // PreferSynchronous lets isReady be checked at once. A component that is still loading counts
    // as a failure, like one with errors.
    QQmlComponent component(&host.engine(), qmlComponentUrl(name),
                            QQmlComponent::PreferSynchronous);
    // beginCreate, setInitialProperties and completeCreate, in this order, set the dialog's
    // properties before it completes. Required properties are therefore filled, and completion
    // handlers already see `editor` and `parent`.
    QObject* dialog = component.isReady() ? component.beginCreate(host.engine().rootContext()) : nullptr;
    if (!dialog) {
        QTest::qFail(qPrintable(name + QStringLiteral(": ") + component.errorString()), __FILE__, __LINE__);
        return nullptr;
    }
    QVariantMap initial = properties;
    // Dialogs that need no label (a PDF page choice) and panels that work on
    // a task or a list have no `editor`.
    if (!initial.contains(QStringLiteral("editor")) && dialog->metaObject()->indexOfProperty("editor") >= 0)
        initial.insert(QStringLiteral("editor"), QVariant::fromValue<QObject*>(view()));
    // A popup shows in the window of the item it is parented to, and so does
    // a panel (an item); a window keeps its own (its "parent" would embed it).
    if ((dialog->inherits("QQuickPopup") || dialog->inherits("QQuickItem"))
        && !initial.contains(QStringLiteral("parent")))
        initial.insert(QStringLiteral("parent"), QVariant::fromValue<QObject*>(window()->contentItem()));
    component.setInitialProperties(dialog, initial);
    component.completeCreate();
    if (component.isError()) {
        QTest::qFail(qPrintable(name + QStringLiteral(": ") + component.errorString()), __FILE__, __LINE__);
        // The object from beginCreate belongs to the caller, so a failed completion deletes it
        // here.
        delete dialog;
        return nullptr;
    }
    dialogs.append(dialog);
    return dialog;
}

bool DialogHarness::open(QObject* dialog)
{
    if (!dialog)
        return false;
    // `open` is called by name and its result is not checked. A Popup is waited on until `opened`,
    // which follows its enter transition; anything else is waited on until `visible`.
    QMetaObject::invokeMethod(dialog, "open");
    const char* shown = dialog->inherits("QQuickPopup") ? "opened" : "visible";
    return QTest::qWaitFor([&] { return dialog->property(shown).toBool(); });
}

QQuickItem* DialogHarness::control(const QString& name) const
{
    return window() ? findVisible(window()->contentItem(), name) : nullptr;
}

bool DialogHarness::click(const QString& name, Qt::KeyboardModifiers modifiers)
{
    // Layouts place their items and views make their rows when the window
    // polishes: look for the item and click it only after that.
    if (window() && !QQuickTest::qWaitForPolish(window()))
        return false;
    QQuickItem* item = control(name);
    if (!item)
        return false;
    // The item may sit in a window of its own, a dialog that is a Window, which needs its own
    // polish before the item's position is final.
    if (!QQuickTest::qWaitForPolish(item->window()))
        return false;
    // The centre is taken in scene coordinates, which are the coordinates the window's mouse
    // events use.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, modifiers, centre.toPoint());
    return true;
}

void DialogHarness::whenShown(const QString& name, std::function<void()> drive)
{
    // The timer has no parent. It deletes itself after running `drive` once, and keeps polling
    // every 20 ms for as long as the control is absent or its window will not polish. It also
    // fires inside the event loop of a modal dialog that blocks the click.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [this, name, poll, drive = std::move(drive)] {
        QQuickItem* item = control(name);
        if (!item || !QQuickTest::qWaitForPolish(item->window()))
            return;
        poll->stop();
        poll->deleteLater();
        drive();
    });
    poll->start();
}

bool DialogHarness::reveal(const QString& name)
{
    QQuickItem* item = control(name);
    if (!item || !QQuickTest::qWaitForPolish(item->window()))
        return false;
    // Each Flickable ancestor is scrolled in turn, with the item measured in that flickable's
    // content. Example: a view 100 pixels high with the item at 150..180 gives contentY = min(150,
    // 80) = 80. An item at 150..300 gives min(150, 200) = 150, so its top shows.
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable"))
            continue;
        const auto* content = up->property("contentItem").value<QQuickItem*>();
        const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const qreal top = up->property("contentY").toReal();
        const qreal bottom = top + up->height();
        if (box.top() < top)
            up->setProperty("contentY", box.top());
        else if (box.bottom() > bottom)
            up->setProperty("contentY", std::min(box.top(), box.bottom() - up->height()));
    }
    return QQuickTest::qWaitForPolish(item->window());
}

bool DialogHarness::doubleClick(const QString& name)
{
    QQuickItem* item = control(name);
    if (!item || !QQuickTest::qWaitForPolish(item->window()))
        return false;
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // The pointer first rests for the double-click interval plus 10 ms, so a click just before
    // cannot join this double click.
    QTest::mouseMove(item->window(), centre, QGuiApplication::styleHints()->mouseDoubleClickInterval() + 10);
    QTest::mouseDClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

bool DialogHarness::type(const QString& name, const QString& text)
{
    QQuickItem* item = control(name);
    if (!item || !QQuickTest::qWaitForPolish(item->window()))
        return false;
    typeText(textTarget(item), text);
    return true;
}

void DialogHarness::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window(), key, modifiers);
}

QVariant DialogHarness::call(QObject* target, const char* function, const QVariantList& arguments)
{
    QVariant result;
    std::array<QVariant, 4> a;
    if (arguments.size() > int(a.size()) || !target) {
        QTest::qFail(qPrintable(QStringLiteral("cannot call ") + QLatin1String(function)), __FILE__, __LINE__);
        return result;
    }
    std::copy(arguments.begin(), arguments.end(), a.begin());
    const auto ret = Q_RETURN_ARG(QVariant, result);
    bool ok = false;
    // invokeMethod takes its arguments as separate parameters, so each count needs its own call.
    // Each argument is a QVariant, the type untyped QML parameters take.
    switch (arguments.size()) {
    case 0: ok = QMetaObject::invokeMethod(target, function, ret); break;
    case 1: ok = QMetaObject::invokeMethod(target, function, ret, Q_ARG(QVariant, a[0])); break;
    case 2: ok = QMetaObject::invokeMethod(target, function, ret, Q_ARG(QVariant, a[0]), Q_ARG(QVariant, a[1])); break;
    case 3:
        ok = QMetaObject::invokeMethod(target, function, ret, Q_ARG(QVariant, a[0]), Q_ARG(QVariant, a[1]),
                                       Q_ARG(QVariant, a[2]));
        break;
    default:
        ok = QMetaObject::invokeMethod(target, function, ret, Q_ARG(QVariant, a[0]), Q_ARG(QVariant, a[1]),
                                       Q_ARG(QVariant, a[2]), Q_ARG(QVariant, a[3]));
        break;
    }
    if (!ok)
        QTest::qFail(qPrintable(QStringLiteral("cannot call ") + QLatin1String(function)), __FILE__, __LINE__);
    return result;
}

QRectF DialogHarness::sceneRect(const QQuickItem* item)
{
    // A null item gives an empty rectangle, so control()'s result can be passed straight in.
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

bool DialogHarness::textHasRoom(const QString& name) const
{
    QQuickItem* item = control(name);
    QQuickItem* content = item ? item->property("contentItem").value<QQuickItem*>() : nullptr;
    // Example: a content item 10 pixels high with implicitHeight 17 gives false. An implicitHeight
    // of 0, with no text laid out, also gives false.
    return content && content->implicitHeight() > 0 && content->height() >= content->implicitHeight();
}

void DialogHarness::saveForLooking(const char* name) const
{
    // The name carries its extension, from which QImage::save picks the format. With the variable
    // unset or empty, nothing is written.
    const QString folder = qEnvironmentVariable("MARVOLECT_DIALOG_SHOTS");
    if (!folder.isEmpty())
        grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

} // namespace marvolect::testing
