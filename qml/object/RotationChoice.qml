// The quarter turn: "0°", "90° links", "180°", "90° rechts".
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Choice {
    key: "rotation"
    names: [qsTr("0°"), qsTr("90° links"), qsTr("180°"), qsTr("90° rechts")]
    values: [0, 90, 180, 270]
    boxWidth: 130
}
