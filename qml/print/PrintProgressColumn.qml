// One progress panel per print task of the window, in the order the prints
// started; the host drops the task of a dismissed panel.
import QtQuick

Column {
    id: column
    objectName: "printProgressColumn"

    property var tasks: []
    // The name a task's panel shows; the task's own title by default.
    property var titleOf: (task) => task.title

    signal dismissed(QtObject task)

    spacing: 6

    Repeater {
        model: column.tasks

        PrintProgress {
            required property QtObject modelData
            task: modelData
            title: column.titleOf(modelData)
            width: column.width
            onDismissed: column.dismissed(modelData)
        }
    }
}
