// The printer driver's settings: the queue's options in the groups its
// driver gives them. Each choice is checked against the driver's
// constraints at once; the caller takes the result when OK closes it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../controls"

Dialog {
    id: dialog
    objectName: "printerSettingsDialog"

    required property QtObject model

    title: qsTr("Druckereigenschaften: %1").arg(model.printer)
    modal: true
    // A click beside it is no answer.
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(520, (parent ? parent.width : 544) - 24)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 24)

    // The keyboard starts at the first setting.
    onOpened: {
        const first = scroll.contentItem.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }

    footer: DialogButtons {
        DefaultButton {
            objectName: "printerSettingsOk"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        Button {
            objectName: "printerSettingsCancel"
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 8

            Repeater {
                model: dialog.model.groups
                GroupBox {
                    id: group
                    required property var modelData
                    title: modelData.title
                    Layout.fillWidth: true

                    GridLayout {
                        anchors.fill: parent
                        columns: 2
                        columnSpacing: 8
                        rowSpacing: 4

                        Repeater {
                            model: group.modelData.settings
                            delegate: RowLayout {
                                id: row
                                required property var modelData
                                Layout.columnSpan: 2
                                Layout.fillWidth: true

                                Label {
                                    text: row.modelData.text
                                    elide: Text.ElideRight
                                    Layout.preferredWidth: 170
                                }
                                ComboBox {
                                    objectName: "printerSetting_" + row.modelData.keyword
                                    Layout.fillWidth: true
                                    textRole: "text"
                                    model: row.modelData.choices
                                    currentIndex: dialog.model.indexes[row.modelData.keyword]
                                    Accessible.name: row.modelData.text
                                    // The driver may refuse the choice or change others with it.
                                    onActivated: index => {
                                        dialog.model.choose(row.modelData.keyword, index)
                                        currentIndex = Qt.binding(() => dialog.model.indexes[row.modelData.keyword])
                                    }
                                }
                                SpinBox {
                                    objectName: "printerNumber_" + row.modelData.keyword
                                    visible: row.modelData.numeric
                                    editable: true
                                    from: Math.ceil(row.modelData.minimum)
                                    to: Math.floor(row.modelData.maximum)
                                    value: row.modelData.numeric ? Math.round(dialog.model.numbers[row.modelData.keyword]) : 0
                                    Accessible.name: qsTr("%1 (Wert)").arg(row.modelData.text)
                                    Layout.preferredWidth: 110
                                    onValueModified: {
                                        dialog.model.chooseNumber(row.modelData.keyword, value)
                                        value = Qt.binding(() => Math.round(dialog.model.numbers[row.modelData.keyword]))
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Label {
                objectName: "printerSettingsMessage"
                text: dialog.model.message
                visible: text.length > 0
                color: "#9e242b"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
