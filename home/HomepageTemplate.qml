// The home screen when there are recent runs. The program fills the
// placeholders in comments and replaces the image references by the numbers
// of its registered images; "home" is the screen's own object, whose methods
// the elements call with themselves as sender.
import QtQuick

Rectangle {
    id: screen
    anchors.fill: parent
    color: "#eef2f6"

    component Action: Rectangle {
        property string title
        property string note
        property url icon
        signal activated()
        width: parent ? Math.min(300, parent.width) : 300
        // The card grows with its texts, which wrap inside it.
        height: Math.max(64, texts.implicitHeight + 20)
        radius: 6
        color: hovered ? "#e3ecf7" : "#ffffff"
        border.color: "#cfd9e3"
        property bool hovered: false
        Image { x: 12; anchors.verticalCenter: parent.verticalCenter; width: 40; height: 40; source: parent.icon }
        Column {
            id: texts
            x: 64
            width: parent.width - 64 - 10
            anchors.verticalCenter: parent.verticalCenter
            Text { objectName: "ActionTitle"; width: parent.width; text: title; font.pixelSize: 16; font.bold: true; color: "#1f3b5a"; wrapMode: Text.WordWrap }
            Text { objectName: "ActionNote"; width: parent.width; text: note; font.pixelSize: 12; color: "#5a6b7d"; wrapMode: Text.WordWrap }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onEntered: { parent.hovered = true; home.OnMouseEnter(this) }
            onExited: { parent.hovered = false; home.OnMouseLeave(this) }
            onClicked: parent.activated()
        }
    }

    component Heading: Text {
        font.pixelSize: 18
        font.bold: true
        color: "#1f3b5a"
    }

    component CategoryTitle: Row {
        property alias text: label.text
        spacing: 6
        Image { source: "/HomeScreen;component/Images/gear.png"; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
        Text { id: label; font.pixelSize: 14; font.bold: true; color: "#2f6fa3" }
    }

    component WebLink: Row {
        property alias text: label.text
        property string tag
        spacing: 4
        Image { source: "/HomeScreen;component/Images/nav_up_right_green.png"; width: 12; height: 12; anchors.verticalCenter: parent.verticalCenter }
        Text {
            id: label
            font.pixelSize: 13
            color: "#1a5fb4"
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onEntered: { parent.font.underline = true; home.OnMouseEnter(this) }
                onExited: { parent.font.underline = false; home.OnMouseLeave(this) }
                onClicked: home.OpenLink(parent.parent)
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "PageScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 48
        clip: true

        Column {
            id: page
            x: 32
            y: 24
            width: parent.width - 64
            spacing: 22

            Row {
                spacing: 16
                Image { source: "/HomeScreen;component/Images/kestrin.gif"; width: 56; height: 56 }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text { text: "Morvane 5"; font.pixelSize: 30; font.bold: true; color: "#1f3b5a" }
                    Text { text: "Predictive models from tabular data by gene expression programming"; font.pixelSize: 14; color: "#5a6b7d"; wrapMode: Text.WordWrap; width: page.width - 72 }
                }
            }

            // The start column and the samples side by side, or the samples
            // under the start column where the page is too narrow for both.
            Flow {
                id: columns
                objectName: "PageColumns"
                width: parent.width
                spacing: 32
                property bool sideBySide: width >= 320 + spacing + 240

                Column {
                    objectName: "StartColumn"
                    width: Math.min(320, parent.width)
                    spacing: 12
                    Heading { text: "Start" }
                    Action {
                        objectName: "NewRun"
                        title: "New Run"
                        note: "Build a run from a data file"
                        icon: "/HomeScreen;component/Images/document_gear.png"
                        onActivated: home.OnNewRun(this)
                    }
                    Action {
                        objectName: "OpenRun"
                        title: "Open Run"
                        note: "Open a run file (*.gep)"
                        icon: "/HomeScreen;component/Images/folder_gear.png"
                        onActivated: home.OnOpenRun(this)
                    }
                    Action {
                        objectName: "LastSession"
                        visible: home.HasLastSession
                        title: "Reopen Last Session"
                        note: "Open again the runs of your last session"
                        icon: "/HomeScreen;component/Images/folders.png"
                        onActivated: home.OnOpenLastSession(this)
                    }
                    Heading { text: "Recent Runs"; topPadding: 10 }
                    Column {
                        objectName: "RecentRuns"
                        width: Math.min(300, parent.width)
                        spacing: 6
                        <!--<RecentRuns/>-->
                    }
                }

                Column {
                    objectName: "SamplesColumn"
                    width: parent.sideBySide ? parent.width - 320 - parent.spacing : parent.width
                    spacing: 10
                    Heading { text: "Sample Runs" }
                    // Four runs per category: the categories go side by side
                    // where two columns fit, so that the twenty links need
                    // no scrolling on a common screen.
                    Flow {
                        objectName: "SampleCategories"
                        width: parent.width
                        spacing: 10
                        property real cell: width >= 2 * 250 + spacing ? (width - spacing) / 2 : width
                        Column {
                            width: parent.cell
                            spacing: 6
                            CategoryTitle { text: "Function Finding" }
                            <!--<SampleRuns.FF/>-->
                        }
                        Column {
                            width: parent.cell
                            spacing: 6
                            CategoryTitle { text: "Classification" }
                            <!--<SampleRuns.CL/>-->
                        }
                        Column {
                            width: parent.cell
                            spacing: 6
                            CategoryTitle { text: "Logistic Regression" }
                            <!--<SampleRuns.LR/>-->
                        }
                        Column {
                            width: parent.cell
                            spacing: 6
                            CategoryTitle { text: "Logic Synthesis" }
                            <!--<SampleRuns.LS/>-->
                        }
                        Column {
                            width: parent.cell
                            spacing: 6
                            CategoryTitle { text: "Time Series Prediction" }
                            <!--<SampleRuns.TS/>-->
                        }
                    }
                    Heading { text: "On the Web"; topPadding: 10 }
                    WebLink { text: "Online help"; tag: "help" }
                    WebLink { text: "Tutorials and examples"; tag: "tutorials" }
                }
            }
        }
    }

    // A window too low for the whole page: a scroll bar at the right edge
    // says there is more below; its handle can be dragged, and the wheel
    // scrolls the page as everywhere else.
    Rectangle {
        objectName: "ScrollBar"
        visible: scroller.contentHeight > scroller.height
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 2
        width: 10
        radius: 5
        color: "#dde4eb"
        Rectangle {
            id: handle
            objectName: "ScrollHandle"
            width: parent.width
            radius: 5
            color: handleArea.pressed ? "#7d8fa3" : "#a9b7c6"
            height: Math.max(24, parent.height * scroller.height / Math.max(1, scroller.contentHeight))
            y: (parent.height - height) * scroller.contentY / Math.max(1, scroller.contentHeight - scroller.height)
            MouseArea {
                id: handleArea
                anchors.fill: parent
                property real grabbedAt: 0
                onPressed: (mouse) => { grabbedAt = mouse.y }
                onPositionChanged: (mouse) => {
                    const track = handle.parent.height - handle.height
                    const top = Math.min(Math.max(0, handle.y + mouse.y - grabbedAt), track)
                    scroller.contentY = track > 0 ? top / track * (scroller.contentHeight - scroller.height) : 0
                }
            }
        }
    }
}
