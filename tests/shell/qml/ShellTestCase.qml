// Base of the control tests: runs once the window shows, knows the locale
// of the run, and fails a test on every warning (a JavaScript error in a
// handler otherwise only logs). A test file that defines init() calls
// failOnWarning(/.*/) itself. A TestCase is invisible: the items under test
// belong to a visible item around it, so that mouse events reach them.
import QtQuick
import QtTest

TestCase {
    when: windowShown

    readonly property bool german: Qt.locale().name.startsWith("de")

    function init() {
        failOnWarning(/.*/)
    }

    function initTestCase() {
        verify(Qt.locale().name === "de_DE" || Qt.locale().name === "en_US",
               "run under LC_ALL=de_DE.UTF-8 or en_US.UTF-8, not " + Qt.locale().name)
    }

    // The German or the English expectation, by the run's locale.
    function byLocale(germanValue, englishValue) {
        return german ? germanValue : englishValue
    }
}
