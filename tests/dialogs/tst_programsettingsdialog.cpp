// "Programmeinstellungen" on a real view: the first password, the password
// check, the password change, the start-up label and the variable folder,
// and that no typed password outlives a close or shows anywhere.

#include "helpers_dialogs.h"

#include "../editor/preferences_fixtures.h"

#include "language/Translation.h"

#include <QQuickItem>
#include <QCursor>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Eight characters, well above the four-character minimum the first-password check enforces.
const QString kPassword = QStringLiteral("geheim-1");

// Passed to load and expected back unchanged in displaySettingsApplied unless a test ticks a box.
// objectToolbar starts false here.
const QVariantMap kDisplay{{"rulers", true},          {"formatFrames", false}, {"standardToolbar", true},
                           {"objectToolbar", false}, {"properties", true}};

// "<hidden>" instead of an empty string lets a test tell an absent control from an empty one, as
// in startupWithoutFileKeepsTheOldFolder.
QString text(DialogHarness& h, const char* name)
{
    QQuickItem* item = h.control(QLatin1String(name));
    return item ? item->property("text").toString() : QStringLiteral("<hidden>");
}

// The mean lightness (0..1) of a button as drawn.
double buttonLightness(DialogHarness& h, const char* name)
{
    // Gives -1 when the button is missing, polishing does not finish, or its rect misses the grab.
    // Otherwise each pixel's lightness is summed over the button's scene rect clipped to the image
    // and divided by the pixel count. For example, a 100×30 box whose pixels all have lightness
    // 0.8 sums to 2400 and yields 0.8.
    QQuickItem* button = h.control(QLatin1String(name));
    if (!button || !QQuickTest::qWaitForPolish(h.window()))
        return -1;
    const QImage shot = h.grab();
    const QRect box = DialogHarness::sceneRect(button).toAlignedRect().intersected(shot.rect());
    double sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            sum += QColor(shot.pixel(x, y)).lightnessF();
    return box.isEmpty() ? -1 : sum / (box.width() * box.height());
}

} // namespace

// m_folders is one temporary directory shared by all tests of this class. folder() creates named
// subfolders in it.
class ProgramSettingsDialogTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folders;

    // The dialog, loaded with the display values and open.
    QObject* openDialog(DialogHarness& h, bool showPassword = false)
    {
        QObject* dialog = h.create(QStringLiteral("ProgramSettingsDialog"));
        // The second argument of load, true, is used later to show the password page straight
        // after unlocking.
        DialogHarness::call(dialog, "load", {kDisplay, showPassword});
        // Returns null if the dialog fails to open, which the callers' QVERIFY(dialog) turns into
        // a failure.
        return h.open(dialog) ? dialog : nullptr;
    }

    // Opens the pages with the stored password, typed and confirmed by Enter.
    bool unlock(DialogHarness& h, const QString& password = kPassword)
    {
        // Success is judged only by the settings tabs existing after Return. A wrong password, or
        // a still-missing tab control, reads as false.
        if (!h.type(QStringLiteral("currentPassword"), password))
            return false;
        h.key(Qt::Key_Return);
        return h.control(QStringLiteral("settingsTabs")) != nullptr;
    }

    // What a user could read: the dialog's message and the view's status.
    void verifyNothingShows(DialogHarness& h, QObject* dialog, const QStringList& passwords)
    {
        // Each password is checked against both places a user can read, the dialog's message and
        // the view's status line.
        for (const QString& password : passwords) {
            QVERIFY(!dialog->property("message").toString().contains(password));
            QVERIFY(!h.view()->status().contains(password));
        }
    }

    QString folder(const char* name)
    {
        // mkpath tolerates an existing folder, so calling folder("alt") twice returns the same
        // path.
        QDir(m_folders.path()).mkpath(QLatin1String(name));
        return m_folders.filePath(QLatin1String(name));
    }

private slots:
    // Each test starts with no stored password, so a test that sets none sees the first-password
    // page.
    void init() { clearSettings(); }

    void firstUseSetsThePasswordAndSaves()
    {
        DialogHarness h;
        QObject* dialog = openDialog(h);
        QVERIFY(dialog);
        QVERIFY(h.control("firstPassword"));
        // With no stored password the dialog offers only the first-password pair, not the
        // current-password field.
        QVERIFY(!h.control("currentPassword"));
        QVERIFY(!h.control("settingsTabs"));
        QVERIFY(!h.control("settingsOk")->isEnabled());
        // Measured while OK is still disabled, to compare after the password is set.
        const double disabledFace = buttonLightness(h, "settingsOk");

        // Too short first, then the same four characters twice.
        QVERIFY(h.type("firstPassword", "abc"));
        QVERIFY(h.type("firstPasswordRepeat", "abc"));
        QVERIFY(h.click("setFirstPassword"));
        // Three characters are rejected with this message and the pages stay closed.
        QCOMPARE(dialog->property("message").toString(), QStringLiteral("Das Passwort muss mindestens 4 Zeichen haben."));
        QVERIFY(!h.control("settingsTabs"));

        QVERIFY(h.type("firstPassword", "abcd"));
        QVERIFY(h.type("firstPasswordRepeat", "abcd"));
        // Return submits the pair just as the setFirstPassword button does.
        h.key(Qt::Key_Return);
        QVERIFY(h.control("settingsTabs"));
        QVERIFY(dialog->property("hasPassword").toBool());
        QCOMPARE(dialog->property("message").toString(), QString());
        // The password is stored when it is set, before OK is pressed.
        QVERIFY(h.view()->authenticateProgramSettings(QStringLiteral("abcd")));
        h.saveForLooking("program-settings-edit.png");
        // The enabled default button is dark; disabled it looked the same.
        QVERIFY(h.control("settingsOk")->isEnabled());
        // Enabling OK must lower the button's mean lightness by more than 0.25.
        QVERIFY2(disabledFace - buttonLightness(h, "settingsOk") > 0.25,
                 qPrintable(QStringLiteral("disabled %1, enabled %2").arg(disabledFace).arg(buttonLightness(h, "settingsOk"))));

        // OK saves with the password just set, without asking again.
        QSignalSpy program(dialog, SIGNAL(programSettingsApplied(QVariant)));
        QSignalSpy display(dialog, SIGNAL(displaySettingsApplied(QVariant)));
        // Ticks editingLocked, which the applied program settings must then report as true.
        QVERIFY(h.click("editingLockedBox"));
        QVERIFY(h.click("settingsOk"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(program.size(), 1);
        QVERIFY(program.at(0).at(0).toMap().value("editingLocked").toBool());
        QVERIFY(program.at(0).at(0).toMap().value("passwordSet").toBool());
        QCOMPARE(display.at(0).at(0).toMap(), kDisplay);
        QVERIFY(h.view()->programPreferences().value("editingLocked").toBool());
        // Neither the rejected "abc" nor the accepted "abcd" may appear in the message or the
        // status.
        verifyNothingShows(h, dialog, {"abc", "abcd"});
    }

    // The dialog opens ready for the password: typed blind and confirmed
    // with Return, it unlocks. A costly stored key takes a while to derive:
    // meanwhile the dialog shows it is busy, its buttons disabled.
    void typedPasswordUnlocksWithABusySign()
    {
        DialogHarness h;
        // 100000 iterations make the key derivation slow enough for the busy state to be caught by
        // the 10 ms poll.
        storePasswordEntry(pbkdf2Entry(kPassword, 100000));
        QObject* dialog = openDialog(h);
        QVERIFY(dialog);
        QTRY_VERIFY(h.control("currentPassword")->hasActiveFocus());
        // Raw keystrokes to the window, not h.type, so the text only lands if the current-password
        // field really holds focus.
        for (const char c : kPassword.toLatin1())
            QTest::keyClick(h.window(), c);
        bool busySeen = false;
        bool enabledWhileBusy = false;
        QTimer poll;
        // The check runs only while an override cursor is set and the settingsBusy control exists,
        // so it records the dialog exactly during its busy phase.
        connect(&poll, &QTimer::timeout, [&] {
            if (!QGuiApplication::overrideCursor())
                return;
            QQuickItem* busy = h.control("settingsBusy");
            if (!busy)
                return;
            busySeen = true;
            for (const char* name : {"unlockSettings", "currentPassword", "settingsCancel"})
                enabledWhileBusy = enabledWhileBusy || h.control(QLatin1String(name))->isEnabled();
            h.saveForLooking("program-settings-busy.png");
        });
        poll.start(10);
        // The poll stops right after this key and the tabs are expected at once, so events must
        // keep running while the key is derived.
        h.key(Qt::Key_Return);
        poll.stop();
        QVERIFY(busySeen);
        QVERIFY(!enabledWhileBusy);
        QVERIFY(h.control("settingsTabs"));
        QVERIFY(!h.control("settingsBusy"));
        QVERIFY(h.control("settingsCancel")->isEnabled());
    }

    void wrongPasswordKeepsThePagesClosed()
    {
        DialogHarness h;
        // Empty current password because none is stored yet. The new one is given twice.
        QVERIFY(h.view()->setProgramPassword({}, kPassword, kPassword));
        QObject* dialog = openDialog(h);
        QVERIFY(dialog);
        QVERIFY(!h.control("firstPassword"));
        // unlock reports false because the settings tabs never appear.
        QVERIFY(!unlock(h, "falsch-1"));
        QCOMPARE(text(h, "settingsMessage"), QStringLiteral("Das Passwort ist nicht richtig."));
        QVERIFY(!h.control("settingsOk")->isEnabled());
        h.saveForLooking("program-settings-locked.png");
        verifyNothingShows(h, dialog, {"falsch-1"});

        // The right password after a wrong one opens the pages and clears the error message.
        QVERIFY(unlock(h));
        QCOMPARE(dialog->property("message").toString(), QString());
    }

    void differentNewPasswordsChangeNothing()
    {
        DialogHarness h;
        QVERIFY(h.view()->setProgramPassword({}, kPassword, kPassword));
        QObject* dialog = openDialog(h);
        QVERIFY(dialog);
        QVERIFY(unlock(h));
        QVERIFY(h.click("settingsPasswordTab"));
        QVERIFY(h.click("changePasswordBox"));
        QVERIFY(h.type("newPassword", "neu-1"));
        QVERIFY(h.type("newPasswordRepeat", "neu-2"));
        // Moving to another tab before OK shows that the mismatch check sends the user back to the
        // password page.
        QVERIFY(h.click("settingsEditTab"));
        QVERIFY(h.click("settingsOk"));
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(text(h, "settingsMessage"), QStringLiteral("Die beiden Eingaben stimmen nicht überein."));
        // Back on the password page.
        QVERIFY(h.control("newPassword"));
        // The old password still authenticates, so the mismatch changed nothing.
        QVERIFY(h.view()->authenticateProgramSettings(kPassword));
        h.saveForLooking("program-settings-password.png");

        // The same new password twice changes it.
        QVERIFY(h.type("newPasswordRepeat", "neu-1"));
        QVERIFY(h.click("settingsOk"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(h.view()->authenticateProgramSettings(QStringLiteral("neu-1")));
        verifyNothingShows(h, dialog, {kPassword, "neu-1", "neu-2"});
    }

    void startupWithoutFileKeepsTheOldFolder()
    {
        DialogHarness h;
        QVERIFY(h.view()->setProgramPassword({}, kPassword, kPassword));
        const QUrl old = QUrl::fromLocalFile(folder("alt"));
        QVERIFY(h.view()->setVariableDirectory(old));
        QObject* dialog = openDialog(h);
        QVERIFY(dialog);
        QVERIFY(unlock(h));
        // The folder dialog's choice.
        dialog->setProperty("folderUrl", QUrl::fromLocalFile(folder("neu")));
        QVERIFY(h.click("settingsPathsTab"));
        // Startup is ticked with no label chosen, which OK must reject.
        QVERIFY(h.click("startupBox"));
        QVERIFY(h.click("settingsOk"));
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(text(h, "settingsMessage"),
                 QStringLiteral("Bitte ein lokales Etikett für den Programmstart auswählen."));
        // A rejected OK stores nothing, neither the new folder nor the startup flag.
        QCOMPARE(h.view()->variableDirectory(), old);
        QVERIFY(!h.view()->programPreferences().value("startupEnabled").toBool());
        h.saveForLooking("program-settings-paths.png");

        // Unticked again, OK saves, and the earlier error leaves the status.
        QVERIFY(h.click("startupBox"));
        QVERIFY(h.click("settingsOk"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Once OK succeeds, the folder set through folderUrl is stored.
        QCOMPARE(h.view()->variableDirectory(), QUrl::fromLocalFile(folder("neu")));
        QVERIFY(h.view()->status() != QStringLiteral("Bitte ein lokales Etikett für den Programmstart auswählen."));
        QVERIFY(!h.view()->error());
        QVERIFY(openDialog(h));
        // A fresh opening shows no message control at all, hence "<hidden>".
        QCOMPARE(text(h, "settingsMessage"), QStringLiteral("<hidden>"));
    }

    void folderResetClearsTheFolder()
    {
        DialogHarness h;
        QVERIFY(h.view()->setProgramPassword({}, kPassword, kPassword));
        QVERIFY(h.view()->setVariableDirectory(QUrl::fromLocalFile(folder("alt"))));
        QObject* dialog = openDialog(h);
        QVERIFY(dialog);
        QVERIFY(unlock(h));
        QVERIFY(h.click("settingsPathsTab"));
        // Reset is enabled only while a folder is set and disables itself once cleared.
        QVERIFY(h.control("resetVariableFolder")->isEnabled());
        QVERIFY(h.click("resetVariableFolder"));
        QVERIFY(!h.control("resetVariableFolder")->isEnabled());
        QVERIFY(h.click("settingsOk"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The reset is saved as an empty URL.
        QCOMPARE(h.view()->variableDirectory(), QUrl());
    }

    void languageAndDisplayAreReported()
    {
        // German is selected first, so the German radio button starts checked.
        setProgramLanguage(QStringLiteral("de"));
        DialogHarness h;
        QVERIFY(h.view()->setProgramPassword({}, kPassword, kPassword));
        QObject* dialog = openDialog(h);
        QVERIFY(dialog);
        QVERIFY(unlock(h));
        QVERIFY(h.click("settingsViewTab"));
        // Unchecked because kDisplay has objectToolbar false. The click below turns it on.
        QVERIFY(!h.control("objectToolbarBox")->property("checked").toBool());
        QVERIFY(h.control("languageGerman")->property("checked").toBool());
        QVERIFY(h.click("objectToolbarBox"));
        QVERIFY(h.click("languageEnglish"));
        h.saveForLooking("program-settings-view.png");
        QSignalSpy language(dialog, SIGNAL(languageApplied(QString)));
        QSignalSpy display(dialog, SIGNAL(displaySettingsApplied(QVariant)));
        QVERIFY(h.click("settingsOk"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(language.size(), 1);
        // Choosing English reports the code "en".
        QCOMPARE(language.at(0).at(0).toString(), QStringLiteral("en"));
        QVERIFY(display.at(0).at(0).toMap().value("objectToolbar").toBool());
    }

    // Every way of closing leaves no typed password for the next opening,
    // the first-password pair included; "Passwort ändern…" opens the page.
    void closingClearsEveryPasswordField_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Abbrechen") << false;
        QTest::newRow("Esc") << true;
    }

    void closingClearsEveryPasswordField()
    {
        QFETCH(bool, escape);
        DialogHarness h;
        QObject* dialog = openDialog(h);
        QVERIFY(dialog);
        QVERIFY(h.type("firstPassword", "erst-1"));
        QVERIFY(h.type("firstPasswordRepeat", "erst-1"));
        // Closes by Escape or by Cancel, depending on the data row, then waits until the dialog is
        // hidden.
        auto close = [&] {
            if (escape)
                h.key(Qt::Key_Escape);
            else
                QVERIFY(h.click("settingsCancel"));
            QTRY_VERIFY(!dialog->property("visible").toBool());
        };
        close();
        // Opened again without a new load.
        QVERIFY(h.open(dialog));
        QCOMPARE(text(h, "firstPassword"), QString());
        QCOMPARE(text(h, "firstPasswordRepeat"), QString());

        // A stored password now makes the dialog ask for it. load with true shows the password
        // page after unlocking.
        QVERIFY(h.view()->setProgramPassword({}, kPassword, kPassword));
        DialogHarness::call(dialog, "load", {kDisplay, true});
        QVERIFY(unlock(h));
        QVERIFY(h.control("newPassword"));
        QVERIFY(h.click("changePasswordBox"));
        QVERIFY(h.type("newPassword", "neu-1"));
        QVERIFY(h.type("newPasswordRepeat", "neu-1"));
        close();
        // The pages stay open without a load, which shows the fields.
        QVERIFY(h.open(dialog));
        QCOMPARE(text(h, "newPassword"), QString());
        QCOMPARE(text(h, "newPasswordRepeat"), QString());
        QVERIFY(!h.control("changePasswordBox")->property("checked").toBool());
        // Relocking shows the current-password field so its text can be checked.
        dialog->setProperty("unlocked", false);
        QCOMPARE(text(h, "currentPassword"), QString());
        // Closing discarded "neu-1", so the stored password is still kPassword.
        QVERIFY(h.view()->authenticateProgramSettings(kPassword));
        verifyNothingShows(h, dialog, {"erst-1", kPassword, "neu-1"});
    }
};

MARVOLECT_TEST_MAIN(ProgramSettingsDialogTest)
#include "tst_programsettingsdialog.moc"
