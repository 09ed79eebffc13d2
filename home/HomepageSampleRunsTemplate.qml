                    // The sample runs of one problem category: up to four,
                    // each a name and the path of its run file; a sample
                    // that is not configured is not shown.
                    Column {
                        objectName: "SampleRuns"
                        width: parent ? parent.width : 300
                        spacing: 4
                        leftPadding: 22
                        Text {
                            objectName: "SampleRun"
                            property string tag: "TAG01"
                            property string name: "TEXT01"
                            visible: tag !== ""
                            width: parent.width - parent.leftPadding
                            elide: Text.ElideRight
                            text: name !== "" ? name : tag.substring(tag.lastIndexOf("/") + 1)
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: "#1a5fb4"
                            MouseArea {
                                anchors.fill: parent
                                hoverEnabled: true
                                onEntered: { parent.font.underline = true; home.OnMouseEnter(this) }
                                onExited: { parent.font.underline = false; home.OnMouseLeave(this) }
                                onClicked: home.OpenRunFromPathInTag(parent)
                            }
                        }
                        Text {
                            objectName: "SampleRun"
                            property string tag: "TAG02"
                            property string name: "TEXT02"
                            visible: tag !== ""
                            width: parent.width - parent.leftPadding
                            elide: Text.ElideRight
                            text: name !== "" ? name : tag.substring(tag.lastIndexOf("/") + 1)
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: "#1a5fb4"
                            MouseArea {
                                anchors.fill: parent
                                hoverEnabled: true
                                onEntered: { parent.font.underline = true; home.OnMouseEnter(this) }
                                onExited: { parent.font.underline = false; home.OnMouseLeave(this) }
                                onClicked: home.OpenRunFromPathInTag(parent)
                            }
                        }
                        Text {
                            objectName: "SampleRun"
                            property string tag: "TAG03"
                            property string name: "TEXT03"
                            visible: tag !== ""
                            width: parent.width - parent.leftPadding
                            elide: Text.ElideRight
                            text: name !== "" ? name : tag.substring(tag.lastIndexOf("/") + 1)
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: "#1a5fb4"
                            MouseArea {
                                anchors.fill: parent
                                hoverEnabled: true
                                onEntered: { parent.font.underline = true; home.OnMouseEnter(this) }
                                onExited: { parent.font.underline = false; home.OnMouseLeave(this) }
                                onClicked: home.OpenRunFromPathInTag(parent)
                            }
                        }
                        Text {
                            objectName: "SampleRun"
                            property string tag: "TAG04"
                            property string name: "TEXT04"
                            visible: tag !== ""
                            width: parent.width - parent.leftPadding
                            elide: Text.ElideRight
                            text: name !== "" ? name : tag.substring(tag.lastIndexOf("/") + 1)
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: "#1a5fb4"
                            MouseArea {
                                anchors.fill: parent
                                hoverEnabled: true
                                onEntered: { parent.font.underline = true; home.OnMouseEnter(this) }
                                onExited: { parent.font.underline = false; home.OnMouseLeave(this) }
                                onClicked: home.OpenRunFromPathInTag(parent)
                            }
                        }
                    }
