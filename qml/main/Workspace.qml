// The label windows of the main window: which are open, in the order they
// opened, which one is in front, how they are stacked, arranged and
// minimised, and the making and closing of them. The windows are placed in
// `container` (MainLayout's workspace) and report to the window (`main`).
import QtQuick
import MarvolectVyx

Item {
    id: workspace

    required property var main
    required property Item container

    property var documents: []
    property var activeDocument: null
    // The front window fills the workspace, with tabs for the others.
    property bool maximized: true
    property int nextStackOrder: 0
    property int nextUntitled: 1
    // The label windows as a list model, for views of them that must not be
    // made anew whenever a window opens or closes (tabs, the window menu).
    readonly property alias documentModel: documentList

    ListModel {
        id: documentList
    }

    // Windows are only appended and removed; the model follows with one
    // change per window.
    onDocumentsChanged: {
        for (let i = documentList.count - 1; i >= 0; --i) {
            if (documents.indexOf(documentList.get(i).document) < 0)
                documentList.remove(i)
        }
        for (let i = 0; i < documents.length; ++i) {
            if (i >= documentList.count || documentList.get(i).document !== documents[i])
                documentList.insert(i, { document: documents[i] })
        }
    }

    Component {
        id: documentComponent
        LabelWindow { main: workspace.main }
    }

    function activateDocument(document) {
        if (!document || documents.indexOf(document) < 0)
            return false
        if (activeDocument !== document) {
            activeDocument = document
            main.operationError = ""
            document.editor.syncVariableDirectory()
        }
        document.z = ++nextStackOrder
        document.editor.forceActiveFocus()
        return true
    }

    // The window showing the label file at `url`, or null.
    function documentUsing(url) {
        const identity = main.programView.documentFileIdentity(url)
        if (identity.length === 0)
            return null
        for (const document of documents) {
            if (document.fileIdentity === identity)
                return document
        }
        return null
    }

    function cascadedRect(index) {
        return WindowLayout.cascadedRect(index, container.width, container.height)
    }

    function switchDocument(step) {
        if (documents.length < 2)
            return
        const index = documents.indexOf(activeDocument)
        activateDocument(documents[((index + step) % documents.length + documents.length) % documents.length])
    }

    function arrangeDocuments(mode) {
        if (documents.length === 0)
            return
        maximized = false
        const rects = WindowLayout.arrangedRects(mode, documents.length, container.width, container.height)
        for (let i = 0; i < rects.length; ++i) {
            documents[i].windowedRect = rects[i]
            if (mode === "cascade")
                documents[i].z = ++nextStackOrder
        }
        activateDocument(activeDocument)
    }

    function arrangeIcons() {
        let slot = 0
        for (const document of documents) {
            if (document.minimized)
                document.minimizedSlot = slot++
        }
    }

    function minimizeDocument(document) {
        if (!document.minimized) {
            maximized = false
            document.minimizedSlot = documents.filter((other) => other !== document && other.minimized).length
        }
        document.minimized = !document.minimized
        activateDocument(document)
    }

    function maximizeDocument(document) {
        activateDocument(document)
        document.minimized = false
        maximized = !maximized
    }

    // A label window not yet in the workspace, at the next cascade place;
    // `values` sets more of its properties.
    function createWindow(values) {
        return documentComponent.createObject(container, Object.assign({ windowedRect: cascadedRect(documents.length) },
                                                                       values))
    }

    // A window that never joined the workspace, or left it.
    function destroyWindow(document) {
        document.inspector.destroy()
        document.destroy()
    }

    // A made window joins the workspace in front.
    function addDocument(document) {
        documents = documents.concat([document])
        activateDocument(document)
    }

    // A label window whose editor `load` fills; with `untitled` it takes the
    // next "NONAME" number before it is shown. The window is destroyed again
    // and the editor's status returned on failure.
    function placeDocument(load, untitled) {
        const document = createWindow({})
        const editor = document.editor
        if (!load(editor)) {
            const error = editor.status
            destroyWindow(document)
            return { document: null, error: error }
        }
        if (untitled)
            document.untitledName = qsTr("NONAME ") + nextUntitled++
        addDocument(document)
        return { document: document, error: "" }
    }

    function removeDocument(document) {
        const index = documents.indexOf(document)
        if (index < 0)
            return
        const rest = documents.slice()
        rest.splice(index, 1)
        documents = rest
        if (activeDocument === document) {
            activeDocument = null
            if (rest.length > 0)
                activateDocument(rest[Math.min(index, rest.length - 1)])
        }
        if (rest.length === 0) {
            maximized = true
            main.operationError = ""
            nextStackOrder = 0
        }
        destroyWindow(document)
    }
}
