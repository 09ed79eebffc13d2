                        // One recent run; the program puts in its name, its
                        // problem category and its colour, and its path.
                        Rectangle {
                            objectName: "RecentRun"
                            property string tag: "<!--PATH-->"
                            property string name: "<!--NAME-->"
                            property bool hovered: false
                            width: parent ? Math.min(300, parent.width) : 300
                            height: 48
                            radius: 5
                            color: hovered ? "#e3ecf7" : "#ffffff"
                            border.color: "#cfd9e3"
                            Rectangle { width: 6; height: parent.height; radius: 3; color: "AlgoColor" }
                            Column {
                                x: 16
                                width: parent.width - 52
                                anchors.verticalCenter: parent.verticalCenter
                                Text { width: parent.width; text: parent.parent.name; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 14; font.bold: true; color: "#1f3b5a" }
                                Text { width: parent.width; text: "<!--ALGORITHM-->"; textFormat: Text.PlainText; font.pixelSize: 11; color: "AlgoColor" }
                            }
                            MouseArea {
                                anchors.fill: parent
                                hoverEnabled: true
                                acceptedButtons: Qt.AllButtons
                                onEntered: { parent.hovered = true; home.OnMouseEnter(this) }
                                onExited: { parent.hovered = false; home.OnMouseLeave(this) }
                                onReleased: home.OnRecentRunMouseUp(parent)
                            }
                            Text {
                                objectName: "DeleteRecentRun"
                                property string tag: parent.tag
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\u2715"
                                font.pixelSize: 14
                                color: "#8a97a5"
                                MouseArea {
                                    anchors.fill: parent
                                    anchors.margins: -6
                                    hoverEnabled: true
                                    onEntered: { parent.color = "#c0392b"; home.OnMouseEnter(this) }
                                    onExited: { parent.color = "#8a97a5"; home.OnMouseLeave(this) }
                                    onClicked: home.DeleteMru(parent)
                                }
                            }
                        }
