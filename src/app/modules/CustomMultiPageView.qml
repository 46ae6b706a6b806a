import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts

// A tab container: every page of `pages` is kept alive; only the selected one is drawn and takes
// input. Each entry is { icon: <url>, label: <text>, page: <Item with reset()> }. Tapping the
// selected tab again calls that page's reset(). Tabs change only by taps on the bar.
// `openedPages` lists the indices of the pages selected so far (it only grows), so that a page can
// leave its view unbuilt until its tab is first opened.
Item {
    id: root
    required property var pages
    property int currentIndex: 0
    readonly property alias bar: bar
    property var openedPages: []

    function _markOpened() {
        if (openedPages.indexOf(currentIndex) < 0)
            openedPages = openedPages.concat([currentIndex])
    }

    onCurrentIndexChanged: _markOpened()

    function _onTap(index) {
        if (index === currentIndex) {
            const page = pages[index].page
            if (page && typeof page.reset === "function")
                page.reset()
        }
        currentIndex = index
    }

    Item {
        id: pageArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bar.top
        clip: true
    }

    Component.onCompleted: {
        for (let i = 0; i < pages.length; ++i) {
            const page = pages[i].page
            page.parent = pageArea
            page.anchors.fill = pageArea
            page.visible = Qt.binding(() => root.currentIndex === i)
            page.enabled = Qt.binding(() => root.currentIndex === i)
        }
        _markOpened()
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 56
        color: "white"

        Accessible.role: Accessible.PageTabList
        Accessible.name: "Tabs"

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.top
            height: 4
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.08) }
            }
        }

        RowLayout {
            anchors.fill: parent
            spacing: 0

            Repeater {
                model: root.pages.length

                AbstractButton {
                    id: tab
                    required property int index
                    readonly property bool selected: root.currentIndex === index
                    readonly property color tint: Qt.rgba(0, 0, 0, selected ? 0.6 : 0.45)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: root.pages[index].label
                    checkable: false
                    focusPolicy: Qt.TabFocus

                    Accessible.role: Accessible.PageTab
                    Accessible.name: text
                    Accessible.selected: selected
                    Accessible.onPressAction: root._onTap(index)

                    contentItem: ColumnLayout {
                        spacing: 2
                        IconImage {
                            Layout.alignment: Qt.AlignHCenter
                            source: root.pages[tab.index].icon
                            sourceSize.width: 24
                            sourceSize.height: 24
                            color: tab.tint
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: tab.text
                            color: tab.tint
                            font.pixelSize: tab.selected ? 14 : 12
                        }
                    }
                    background: Item {}

                    onClicked: root._onTap(index)
                }
            }
        }
    }
}
