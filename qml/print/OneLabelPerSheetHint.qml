// Why a sheet of several labels prints one label per page: only objects
// marked "Auf weiteren Etiketten wiederholen" (F9) fill the further labels
// of a sheet. Shown by the print dialog and the print preview.
import QtQuick
import QtQuick.Controls

Label {
    required property var editor
    readonly property var page: editor ? editor.pageSettings : ({})
    readonly property int cells: Math.max(1, page.columns || 1) * Math.max(1, page.rows || 1)

    objectName: "oneLabelPerSheet"
    visible: editor !== null && cells > 1 && page.repeatsOnSheet !== true
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: "#7a4b00"
    text: qsTr("Jedes Blatt trägt nur ein Etikett: kein Objekt ist „Auf weiteren Etiketten wiederholen“ markiert. Objekte wählen und F9 drücken, damit alle %1 Etiketten des Blatts gedruckt werden.").arg(cells)
}
