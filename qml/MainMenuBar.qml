// The main window's menu bar: every entry shows one of the window's actions.
import QtQuick
import QtQuick.Controls

MenuBar {
    id: bar

    required property var main
    required property var actions
    required property var objectActions
    readonly property var view: main.view
    readonly property var document: main.activeDocument
    readonly property bool notLocked: !main.program.editingLocked

    // 2,5 in German, 2.5 in English; one decimal only where it has one.
    function spacingName(mm) {
        return Number(mm).toLocaleString(Qt.locale(), "f", mm % 1 === 0 ? 0 : 1) + qsTr(" mm")
    }

    background: Rectangle { color: "#ffffff" }

    Menu {
        objectName: "fileMenu"
        title: qsTr("&Datei")
        width: 314
        MenuItem { action: bar.actions.newLabel }
        MenuItem { action: bar.actions.newWizard }
        MenuItem { action: bar.actions.openLabel }
        MenuItem { action: bar.actions.importLegacy }
        MenuItem { action: bar.actions.importPdf }
        MenuSeparator {}
        MenuItem { action: bar.actions.save }
        MenuItem { action: bar.actions.saveAs }
        MenuItem { action: bar.actions.exportPdf }
        MenuItem { action: bar.actions.exportGraphic }
        MenuSeparator {}
        MenuItem { action: bar.actions.labelFormat }
        MenuItem { action: bar.actions.printVariable }
        MenuItem { action: bar.objectActions.linkedLabels }
        MenuItem { action: bar.actions.preview }
        MenuItem { action: bar.actions.printLabel }
        MenuSeparator {}
        MenuItem { action: bar.actions.closeLabel }
        MenuItem { action: bar.actions.quit }
    }

    Menu {
        objectName: "editMenu"
        title: qsTr("&Bearbeiten")
        width: 244
        enabled: bar.notLocked
        MenuItem { action: bar.actions.undo }
        MenuItem { action: bar.actions.redo }
        MenuSeparator {}
        MenuItem { action: bar.actions.cut }
        MenuItem { action: bar.actions.copy }
        MenuItem { action: bar.actions.paste }
        MenuItem { action: bar.actions.duplicate }
        MenuItem { action: bar.actions.remove }
        MenuSeparator {}
        MenuItem { action: bar.actions.selectAll }
    }

    Menu {
        objectName: "viewMenu"
        title: qsTr("&Ansicht")
        width: 278
        Menu {
            objectName: "zoomMenu"
            title: qsTr("&Zoom")
            enabled: bar.view.documentOpen
            MenuItem { action: bar.actions.zoomOut }
            MenuItem { action: bar.actions.zoomIn }
            MenuSeparator {}
            Repeater {
                model: bar.main.zoomLevels
                MenuItem {
                    required property var modelData
                    required property int index
                    objectName: "zoomLevel"
                    text: modelData.name
                    checkable: true
                    checked: bar.document !== null && bar.document.zoomIndex === index
                    onTriggered: {
                        bar.main.setZoom(index)
                        checked = Qt.binding(() => bar.document !== null && bar.document.zoomIndex === index)
                    }
                }
            }
        }
        MenuItem { action: bar.actions.rulers }
        MenuItem { action: bar.actions.formatFrames }
        MenuItem { action: bar.actions.showGrid }
        MenuItem { action: bar.actions.snapToGrid }
        Menu {
            objectName: "gridMenu"
            title: qsTr("Rasterweite")
            width: 160
            Repeater {
                model: bar.actions.gridSpacings
                MenuItem {
                    required property real modelData
                    objectName: "gridSpacing"
                    text: bar.spacingName(modelData)
                    checkable: true
                    checked: bar.actions.gridSpacingIs(modelData)
                    onTriggered: {
                        bar.main.setGridOption("gridMm", modelData)
                        checked = Qt.binding(() => bar.actions.gridSpacingIs(modelData))
                    }
                }
            }
            MenuSeparator {}
            MenuItem { objectName: "otherGridSpacing"; action: bar.actions.otherGrid }
        }
        MenuItem { action: bar.actions.printableArea }
        Menu {
            objectName: "panelsMenu"
            title: qsTr("Leisten und Bereiche")
            width: 216
            MenuItem { action: bar.actions.standardToolbar }
            MenuItem { action: bar.actions.objectToolbar }
            MenuItem { action: bar.actions.properties }
            MenuItem { action: bar.actions.objectList }
        }
        Menu {
            objectName: "languageMenu"
            // Not translated, so that it can be found in either language.
            title: "Sprache / Language"
            width: 190
            Repeater {
                model: [{ code: "de", name: "Deutsch" }, { code: "en", name: "English" }]
                MenuItem {
                    required property var modelData
                    objectName: "language_" + modelData.code
                    text: modelData.name
                    checkable: true
                    checked: bar.main.language === modelData.code
                    onTriggered: {
                        bar.main.setLanguage(modelData.code)
                        checked = Qt.binding(() => bar.main.language === modelData.code)
                    }
                }
            }
        }
        MenuSeparator {}
        MenuItem { action: bar.actions.rebuild }
    }

    Menu {
        objectName: "objectMenu"
        title: qsTr("&Objekt")
        width: 278
        enabled: bar.notLocked && bar.view.documentOpen
        MenuItem { action: bar.objectActions.textTool }
        MenuItem { action: bar.objectActions.barcodeTool }
        MenuItem { action: bar.objectActions.graphicTool }
        MenuItem { action: bar.objectActions.shapeTool }
        MenuItem { action: bar.objectActions.frameTool }
        MenuSeparator {}
        MenuItem { action: bar.objectActions.objectSettings }
        MenuItem { action: bar.objectActions.dataSource }
        MenuItem { action: bar.objectActions.repeat }
        MenuItem { action: bar.objectActions.endRepeat }
        MenuSeparator {}
        MenuItem { action: bar.objectActions.rotateLeft }
        MenuItem { action: bar.objectActions.rotateRight }
        MenuItem { action: bar.objectActions.freeRotation }
        MenuItem { action: bar.actions.rotateAroundCenter }
        MenuItem { action: bar.objectActions.toFront }
        MenuItem { action: bar.objectActions.toBack }
        MenuItem { action: bar.objectActions.forward }
        MenuItem { action: bar.objectActions.backward }
        MenuSeparator {}
        MenuItem { action: bar.objectActions.group }
        MenuItem { action: bar.objectActions.ungroup }
        MenuItem { action: bar.objectActions.lock }
        MenuItem { action: bar.objectActions.unlock }
        MenuItem { action: bar.objectActions.copyFormat }
        MenuItem { action: bar.objectActions.pasteFormat }
        Menu {
            objectName: "alignMenu"
            title: qsTr("Ausrichten")
            width: 240
            enabled: bar.view.selectedCount >= 2
            MenuItem { action: bar.objectActions.alignLeft }
            MenuItem { action: bar.objectActions.alignHorizontalCenter }
            MenuItem { action: bar.objectActions.alignRight }
            MenuItem { action: bar.objectActions.alignTop }
            MenuItem { action: bar.objectActions.alignVerticalCenter }
            MenuItem { action: bar.objectActions.alignBottom }
            MenuSeparator {}
            MenuItem { action: bar.objectActions.distributeHorizontal }
            MenuItem { action: bar.objectActions.distributeVertical }
        }
    }

    Menu {
        objectName: "databaseMenu"
        title: qsTr("Da&tenbank")
        width: 300
        enabled: bar.notLocked
        MenuItem { action: bar.objectActions.databaseConnection }
        MenuItem { action: bar.objectActions.removeConnection }
        MenuItem { action: bar.objectActions.createDatabase }
        MenuItem { action: bar.objectActions.reloadDatabase }
        MenuItem { action: bar.objectActions.reloadCsv }
        MenuSeparator {}
        MenuItem { action: bar.objectActions.records }
        Menu {
            objectName: "printRecordsMenu"
            title: qsTr("Datensätze drucken")
            enabled: bar.objectActions.printRecords.enabled
            MenuItem { action: bar.objectActions.printRecords }
            MenuItem { action: bar.objectActions.printRecordsFrom }
        }
    }

    Menu {
        id: windowMenu
        objectName: "windowMenu"
        title: qsTr("&Fenster")
        width: 278
        enabled: bar.main.documents.length > 0
        MenuItem { action: bar.actions.cascade }
        MenuItem { action: bar.actions.tileHorizontal }
        MenuItem { action: bar.actions.tileVertical }
        MenuItem { action: bar.actions.maximizeLabels }
        MenuItem { action: bar.actions.minimizeAll }
        MenuItem { action: bar.actions.arrangeAll }
        MenuSeparator {}
        MenuItem { action: bar.actions.nextLabel }
        MenuItem { action: bar.actions.previousLabel }
        // One entry per label after the fixed ones; a Repeater would put
        // entries added later at its own place among them.
        Instantiator {
            id: windowEntries
            readonly property int fixedEntries: 9
            model: bar.main.documents
            MenuItem {
                required property var modelData
                objectName: "windowEntry"
                text: modelData.title + (modelData.dirty ? " *" : "")
                checkable: true
                checked: modelData === bar.document
                onTriggered: {
                    bar.main.activateDocument(modelData)
                    checked = Qt.binding(() => modelData === bar.document)
                }
            }
            onObjectAdded: (index, entry) => windowMenu.insertItem(fixedEntries + index, entry)
            onObjectRemoved: (index, entry) => windowMenu.removeItem(entry)
        }
    }

    Menu {
        objectName: "toolsMenu"
        title: qsTr("&Werkzeuge")
        width: 220
        MenuItem { action: bar.actions.settings }
        MenuItem { action: bar.actions.password }
        MenuItem { action: bar.actions.globalVariables }
        MenuItem { action: bar.objectActions.turnLabel }
    }

    Menu {
        objectName: "helpMenu"
        title: qsTr("&Hilfe")
        width: 222
        MenuItem { action: bar.actions.help }
        MenuSeparator {}
        MenuItem { action: bar.actions.about }
    }
}
