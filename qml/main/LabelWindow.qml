// One label in the main window's workspace: a DocumentWindow holding the
// label's canvas, with its property panel placed into the window's side
// panel. The main window acts on its requests.
import QtQuick
import MarvolectVyx

DocumentWindow {
    id: document

    required property var main
    property alias editor: canvas.editor
    property var inspector: null
    property alias placementKind: canvas.placementKind
    property alias zoomIndex: canvas.zoomIndex
    property alias zoomInIndex: canvas.zoomInIndex
    property alias zoomOutIndex: canvas.zoomOutIndex
    property alias zoomPercent: canvas.zoomPercent
    property alias cursorMm: canvas.cursorMm
    property alias hasCursor: canvas.hasCursor
    property string untitledName: qsTr("Unbenannt.etk")
    // Hidden while its editor imports a PDF page.
    property bool importing: false
    readonly property string fileIdentity: main.programView.documentFileIdentity(editor.sourceUrl)
    readonly property string fileName: WindowLayout.fileName(editor.sourceUrl)

    function beginPlacement(kind, image) { canvas.beginPlacement(kind, image) }
    function setZoom(index) { canvas.setZoom(index) }
    function pasteAtVisibleOrigin() { return canvas.pasteAtVisibleOrigin() }

    objectName: "documentWindow"
    title: fileName.length > 0
        ? fileName.replace(/\.etk$/i, "") + (editor.legacyImportPending ? qsTr(" (importiert)") : "")
        : untitledName
    dirty: editor.dirty || (inspector !== null && inspector.hasPendingEdits)
    active: main.activeDocument === document
    maximized: main.workspaceMaximized
    visible: !importing && (active || !maximized)

    onActivationRequested: main.activateDocument(document)
    onMaximizeRequested: main.labelWindows.maximizeDocument(document)
    onMinimizeRequested: main.minimizeDocument(document)
    onCloseRequested: main.requestDocumentClose(document)

    Component.onCompleted: inspector = inspectorComponent.createObject(main.inspectorHost,
                                                                       { editor: canvas.editor, main: document.main })

    LabelCanvas {
        id: canvas
        objectName: "labelCanvas"
        anchors.fill: parent
        zoomLevels: document.main.zoomLevels
        enabled: document.active
        showRulers: document.main.displaySettings.rulers
        showFormatFrames: document.main.displaySettings.formatFrames
        editingLocked: document.main.program.editingLocked
        savingLocked: document.main.program.savingLocked
        onContextRequested: (point) => document.main.canvasContext(document, point)
        onEditRequested: (point) => document.main.canvasEdit(document, point)
        onObjectPlaced: (kind) => {
            if (kind !== 4)
                document.main.objectPropertiesRequested(document, true)
        }
    }

    Component {
        id: inspectorComponent

        PropertyPanel {
            objectName: "objectInspector"
            anchors.fill: parent
            visible: document.active
            onPropertiesRequested: document.main.objectPropertiesRequested(document, false)
            onPageSetupRequested: document.main.pageSetupRequested(document)
        }
    }
}
