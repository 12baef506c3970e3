import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qml/controls"

Item {
    id: area
    width: 500
    height: 300

    ShellTestCase {
        name: "DialogButtons"

        Component {
            id: rowComponent
            DialogButtons {
                property alias ok: okButton
                property alias cancel: cancelButton
                width: 480
                DefaultButton {
                    id: okButton
                    text: "OK"
                    DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                }
                Button {
                    id: cancelButton
                    text: "Abbrechen"
                    DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                }
            }
        }

        // A text changed by a language switch shares the row out anew:
        // the buttons stay equally wide, confirming first.
        function test_equalSharesAfterATextChange_data() {
            return [
                {tag: "shorter", text: "Cancel"},
                {tag: "longer", text: "Abbrechen und verwerfen"},
            ]
        }

        function test_equalSharesAfterATextChange(data) {
            const row = createTemporaryObject(rowComponent, area)
            verify(row)
            tryVerify(() => row.ok.width > 0 && row.ok.width === row.cancel.width)
            const share = row.ok.width
            row.cancel.text = data.text
            tryCompare(row.cancel, "width", share)
            compare(row.ok.width, share)
            verify(row.ok.x < row.cancel.x)
        }
    }
}
