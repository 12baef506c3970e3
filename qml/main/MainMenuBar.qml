// The main window's menu bar: every entry shows one of the window's actions.
import QtQuick
import QtQuick.Controls
import "../controls"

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

    // A title with its letter underlined as rich text: "&Datei" gives
    // "<u>D</u>atei", "&&" a plain "&".
    function underlinedTitle(title) {
        const escaped = (c) => c === "<" ? "&lt;" : c === ">" ? "&gt;" : c === "&" ? "&amp;" : c
        let result = ""
        for (let i = 0; i < title.length; ++i) {
            if (title[i] === "&" && i + 1 < title.length) {
                ++i
                result += title[i] === "&" ? "&amp;" : "<u>" + escaped(title[i]) + "</u>"
            } else {
                result += escaped(title[i])
            }
        }
        return result
    }

    // The titles draw their underlined letter themselves: Qt's own label
    // drops the underline when a language switch changes the text.
    delegate: MenuBarItem {
        id: title
        contentItem: Text {
            objectName: "menuTitleText"
            text: bar.underlinedTitle(title.text)
            textFormat: Text.StyledText
            font: title.font
            color: title.palette.buttonText
            verticalAlignment: Text.AlignVCenter
        }
    }

    // Every menu of the bar opens below it, never over it; a taller one is
    // cut to the room there and scrolls.
    ProgramMenu {
        objectName: "fileMenu"
        topMargin: bar.height
        title: qsTr("&Datei")
        designedWidth: 314
        MenuEntry { action: bar.actions.newLabel }
        MenuEntry { action: bar.actions.newWizard }
        MenuEntry { action: bar.actions.openLabel }
        MenuEntry { action: bar.actions.importLegacy }
        MenuEntry { action: bar.actions.importPdf }
        MenuSeparator {}
        MenuEntry { action: bar.actions.save }
        MenuEntry { action: bar.actions.saveAs }
        MenuEntry { action: bar.actions.exportPdf }
        MenuEntry { action: bar.actions.exportGraphic }
        MenuSeparator {}
        MenuEntry { action: bar.actions.labelFormat }
        MenuEntry { action: bar.actions.printVariable }
        MenuEntry { action: bar.objectActions.linkedLabels }
        MenuEntry { action: bar.actions.preview }
        MenuEntry { action: bar.actions.printLabel }
        MenuSeparator {}
        MenuEntry { action: bar.actions.closeLabel }
        MenuEntry { action: bar.actions.quit }
    }

    ProgramMenu {
        objectName: "editMenu"
        topMargin: bar.height
        // Alt+B is the About dialog's key, so the menu takes its second letter.
        title: qsTr("B&earbeiten")
        designedWidth: 244
        enabled: bar.notLocked
        MenuEntry { action: bar.actions.undo }
        MenuEntry { action: bar.actions.redo }
        MenuSeparator {}
        MenuEntry { action: bar.actions.cut }
        MenuEntry { action: bar.actions.copy }
        MenuEntry { action: bar.actions.paste }
        MenuEntry { action: bar.actions.duplicate }
        MenuEntry { action: bar.actions.remove }
        MenuSeparator {}
        MenuEntry { action: bar.actions.selectAll }
    }

    ProgramMenu {
        objectName: "viewMenu"
        topMargin: bar.height
        title: qsTr("&Ansicht")
        designedWidth: 278
        ProgramMenu {
            objectName: "zoomMenu"
            title: qsTr("&Zoom")
            enabled: bar.view.documentOpen
            MenuEntry { action: bar.actions.zoomOut }
            MenuEntry { action: bar.actions.zoomIn }
            MenuSeparator {}
            Repeater {
                model: bar.main.zoomLevels
                MenuEntry {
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
        MenuEntry { action: bar.actions.rulers }
        MenuEntry { action: bar.actions.formatFrames }
        MenuEntry { action: bar.actions.showGrid }
        MenuEntry { action: bar.actions.snapToGrid }
        ProgramMenu {
            objectName: "gridMenu"
            title: qsTr("Rasterweite")
            designedWidth: 160
            Repeater {
                model: bar.actions.gridSpacings
                MenuEntry {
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
            MenuEntry { objectName: "otherGridSpacing"; action: bar.actions.otherGrid }
        }
        MenuEntry { action: bar.actions.printableArea }
        ProgramMenu {
            objectName: "panelsMenu"
            title: qsTr("Leisten und Bereiche")
            designedWidth: 216
            MenuEntry { action: bar.actions.standardToolbar }
            MenuEntry { action: bar.actions.objectToolbar }
            MenuEntry { action: bar.actions.properties }
            MenuEntry { action: bar.actions.objectList }
        }
        ProgramMenu {
            objectName: "languageMenu"
            // Not translated, so that it can be found in either language.
            title: "Sprache / Language"
            designedWidth: 190
            Repeater {
                model: [{ code: "de", name: "Deutsch" }, { code: "en", name: "English" }]
                MenuEntry {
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
        MenuEntry { action: bar.actions.rebuild }
    }

    ProgramMenu {
        objectName: "objectMenu"
        topMargin: bar.height
        title: qsTr("&Objekt")
        designedWidth: 278
        enabled: bar.notLocked && bar.view.documentOpen
        MenuEntry { action: bar.objectActions.textTool }
        MenuEntry { action: bar.objectActions.barcodeTool }
        MenuEntry { action: bar.objectActions.graphicTool }
        MenuEntry { action: bar.objectActions.shapeTool }
        MenuEntry { action: bar.objectActions.frameTool }
        MenuSeparator {}
        MenuEntry { action: bar.objectActions.objectSettings }
        MenuEntry { action: bar.objectActions.dataSource }
        MenuEntry { action: bar.objectActions.repeat }
        MenuEntry { action: bar.objectActions.endRepeat }
        MenuSeparator {}
        MenuEntry { action: bar.objectActions.rotateLeft }
        MenuEntry { action: bar.objectActions.rotateRight }
        MenuEntry { action: bar.objectActions.freeRotation }
        MenuEntry { action: bar.actions.rotateAroundCenter }
        MenuEntry { action: bar.objectActions.toFront }
        MenuEntry { action: bar.objectActions.toBack }
        MenuEntry { action: bar.objectActions.forward }
        MenuEntry { action: bar.objectActions.backward }
        MenuSeparator {}
        MenuEntry { action: bar.objectActions.group }
        MenuEntry { action: bar.objectActions.ungroup }
        MenuEntry { action: bar.objectActions.lock }
        MenuEntry { action: bar.objectActions.unlock }
        MenuEntry { action: bar.objectActions.copyFormat }
        MenuEntry { action: bar.objectActions.pasteFormat }
        ProgramMenu {
            objectName: "alignMenu"
            title: qsTr("Ausrichten")
            designedWidth: 240
            enabled: bar.view.selectedCount >= 2
            MenuEntry { action: bar.objectActions.alignLeft }
            MenuEntry { action: bar.objectActions.alignHorizontalCenter }
            MenuEntry { action: bar.objectActions.alignRight }
            MenuEntry { action: bar.objectActions.alignTop }
            MenuEntry { action: bar.objectActions.alignVerticalCenter }
            MenuEntry { action: bar.objectActions.alignBottom }
            MenuSeparator {}
            MenuEntry { action: bar.objectActions.distributeHorizontal }
            MenuEntry { action: bar.objectActions.distributeVertical }
        }
    }

    ProgramMenu {
        objectName: "databaseMenu"
        topMargin: bar.height
        title: qsTr("Da&tenbank")
        designedWidth: 300
        enabled: bar.notLocked
        MenuEntry { action: bar.objectActions.databaseConnection }
        MenuEntry { action: bar.objectActions.removeConnection }
        MenuEntry { action: bar.objectActions.createDatabase }
        MenuEntry { action: bar.objectActions.reloadDatabase }
        MenuEntry { action: bar.objectActions.reloadCsv }
        MenuSeparator {}
        MenuEntry { action: bar.objectActions.records }
        ProgramMenu {
            objectName: "printRecordsMenu"
            title: qsTr("Datensätze drucken")
            enabled: bar.objectActions.printRecords.enabled
            MenuEntry { action: bar.objectActions.printRecords }
            MenuEntry { action: bar.objectActions.printRecordsFrom }
        }
    }

    ProgramMenu {
        id: windowMenu
        topMargin: bar.height
        objectName: "windowMenu"
        title: qsTr("&Fenster")
        designedWidth: 278
        enabled: bar.main.documents.length > 0
        MenuEntry { action: bar.actions.cascade }
        MenuEntry { action: bar.actions.tileHorizontal }
        MenuEntry { action: bar.actions.tileVertical }
        MenuEntry { action: bar.actions.maximizeLabels }
        MenuEntry { action: bar.actions.minimizeAll }
        MenuEntry { action: bar.actions.arrangeAll }
        MenuSeparator {}
        MenuEntry { action: bar.actions.nextLabel }
        MenuEntry { action: bar.actions.previousLabel }
        MenuSeparator {}
        // One entry per label after the fixed ones; a Repeater would put
        // entries added later at its own place among them.
        Instantiator {
            id: windowEntries
            readonly property int fixedEntries: 10
            model: bar.main.documentModel
            MenuEntry {
                required property var document
                objectName: "windowEntry"
                text: document.title + (document.dirty ? " *" : "")
                checkable: true
                checked: document === bar.document
                onTriggered: {
                    bar.main.activateDocument(document)
                    checked = Qt.binding(() => document === bar.document)
                }
            }
            onObjectAdded: (index, entry) => windowMenu.insertItem(fixedEntries + index, entry)
            onObjectRemoved: (index, entry) => windowMenu.removeItem(entry)
        }
    }

    ProgramMenu {
        objectName: "toolsMenu"
        topMargin: bar.height
        title: qsTr("&Werkzeuge")
        designedWidth: 220
        MenuEntry { action: bar.actions.settings }
        MenuEntry { action: bar.actions.password }
        MenuEntry { action: bar.actions.globalVariables }
        MenuEntry { action: bar.objectActions.turnLabel }
    }

    ProgramMenu {
        objectName: "helpMenu"
        topMargin: bar.height
        title: qsTr("&Hilfe")
        designedWidth: 222
        MenuEntry { action: bar.actions.help }
        MenuSeparator {}
        MenuEntry { action: bar.actions.about }
    }
}
