// "Schriftschnitt": bold and italic together; a text's free weight goes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: style

    required property var dialog

    spacing: 2
    Label { text: qsTr("Schriftschnitt") }
    ComboBox {
        objectName: "objectDialogFontStyle"
        Accessible.name: qsTr("Schriftschnitt")
        model: [qsTr("Normal"), qsTr("Fett"), qsTr("Kursiv"), qsTr("Fett kursiv")]
        currentIndex: (style.dialog.draft.bold ? 1 : 0) + (style.dialog.draft.italic ? 2 : 0)
        Layout.preferredWidth: 150
        onActivated: (index) => {
            if (style.dialog.kind === 0)
                style.dialog.setField("textFontWeight", 0)
            style.dialog.setField("bold", (index & 1) !== 0)
            style.dialog.setField("italic", (index & 2) !== 0)
        }
    }
}
