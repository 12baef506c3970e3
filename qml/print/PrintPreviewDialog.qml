// The print preview: the open label as it would print, or the pages of a
// job the print dialog prepared. The image is fitted to the viewport and
// magnified from there; closing drops the prepared job of its view.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Dialog {
    id: dialog
    objectName: "printPreviewDialog"

    property string documentTitle: ""
    property url imageUrl: ""
    // The view whose prepared job is shown; null for the plain label preview.
    property QtObject preparedEditor: null
    property int pageCount: 0
    // What the print of the shown job would report (pictures that show the
    // embedded one); empty for the plain label preview.
    property var notes: []
    property int pageNumber: 1
    property real zoom: 1
    readonly property bool showsPages: preparedEditor !== null && pageCount > 0

    signal printRequested()
    signal pdfExportRequested()

    function showLabel(url) {
        preparedEditor = null
        pageCount = 0
        notes = []
        imageUrl = url
        open()
    }

    function showJob(editor, pages) {
        preparedEditor = editor
        pageCount = pages
        notes = editor.printPreviewNotes()
        showPage(1)
        open()
    }

    function showPage(number) {
        pageNumber = number
        imageUrl = preparedEditor.printPreviewPage(number)
    }

    function zoomIn() {
        zoom = Math.min(4, zoom * 1.5)
    }

    function wholePage() {
        zoom = 1
        viewport.contentX = 0
        viewport.contentY = 0
    }

    title: qsTr("Druckvorschau – ") + documentTitle
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    padding: 0

    onClosed: {
        if (preparedEditor)
            preparedEditor.clearPrintPreview()
        preparedEditor = null
        pageCount = 0
        notes = []
        imageUrl = ""
        wholePage()
    }

    background: Rectangle {
        color: "#d4dfeb"
    }

    Column {
        id: hint
        x: 8
        y: 8
        width: parent.width - 16
        spacing: 4
        Label {
            width: parent.width
            text: qsTr("Variable Felder und Zähler zeigen ihre aktuellen Werte.")
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "printPreviewNotes"
            visible: dialog.notes.length > 0
            width: parent.width
            text: dialog.notes.join("\n")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            // A long list keeps the pages in view; the whole list is in the tip.
            maximumLineCount: 6
            elide: Text.ElideRight
            ToolTip.text: text
            ToolTip.visible: truncated && notesHover.hovered
            HoverHandler { id: notesHover }
        }
        // The pages of a sheet that holds one label each say why.
        OneLabelPerSheetHint {
            width: parent.width
            editor: dialog.preparedEditor
        }
    }

    Flickable {
        id: viewport
        objectName: "printPreviewViewport"
        anchors.fill: parent
        anchors.margins: 12
        anchors.topMargin: hint.y + hint.height + 14
        anchors.bottomMargin: dialog.showsPages ? 35 : 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(width, image.width)
        contentHeight: Math.max(height, image.height)
        ScrollBar.horizontal: ScrollBar {}
        ScrollBar.vertical: ScrollBar {}

        readonly property real fit: image.implicitWidth > 0 && image.implicitHeight > 0
            ? Math.min(width / image.implicitWidth, height / image.implicitHeight) : 1

        Image {
            id: image
            objectName: "printPreviewImage"
            source: dialog.imageUrl
            cache: false
            smooth: true
            width: implicitWidth * viewport.fit * dialog.zoom
            height: implicitHeight * viewport.fit * dialog.zoom
            x: Math.max(0, (viewport.width - width) / 2)
            y: Math.max(0, (viewport.height - height) / 2)
        }
    }

    Label {
        objectName: "printPreviewPageText"
        visible: dialog.showsPages
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 9
        text: qsTr("Seite %1 von %2").arg(dialog.pageNumber).arg(dialog.pageCount)
    }

    // A row of its own: the buttons a preview does not offer take no room.
    footer: Pane {
        padding: 12
        background: Rectangle {
            color: dialog.palette.window
        }

        RowLayout {
            anchors.fill: parent
            spacing: 6

            Button {
                objectName: "printPreviewZoomIn"
                text: qsTr("Vergrößern")
                enabled: dialog.zoom < 4
                onClicked: dialog.zoomIn()
            }
            Button {
                objectName: "printPreviewWholePage"
                text: qsTr("Ganze Seite")
                enabled: dialog.zoom > 1
                onClicked: dialog.wholePage()
            }
            Button {
                objectName: "printPreviewPrint"
                visible: dialog.preparedEditor === null
                text: qsTr("Drucken…")
                icon.source: "image://menusymbols/print"
                onClicked: {
                    dialog.close()
                    dialog.printRequested()
                }
            }
            Button {
                objectName: "printPreviewExport"
                visible: dialog.preparedEditor === null
                text: qsTr("PDF exportieren…")
                icon.source: "image://menusymbols/export"
                onClicked: {
                    dialog.close()
                    dialog.pdfExportRequested()
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "printPreviewPrevious"
                visible: dialog.preparedEditor !== null && dialog.pageCount > 1
                text: qsTr("Vorherige Seite")
                enabled: dialog.pageNumber > 1
                onClicked: dialog.showPage(dialog.pageNumber - 1)
            }
            Button {
                objectName: "printPreviewNext"
                visible: dialog.preparedEditor !== null && dialog.pageCount > 1
                text: qsTr("Nächste Seite")
                enabled: dialog.pageNumber < dialog.pageCount
                onClicked: dialog.showPage(dialog.pageNumber + 1)
            }
            Button {
                objectName: "printPreviewClose"
                text: qsTr("Schließen")
                onClicked: dialog.close()
            }
        }
    }
}
