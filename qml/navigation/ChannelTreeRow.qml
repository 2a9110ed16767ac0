import QtQuick
import Parlino

// One row of the channel tree: a category, a channel or a voice occupant.
Item {
    id: row
    required property int index
    required property string kind
    required property string itemId
    required property string channelId
    required property string name
    required property int channelType
    required property bool collapsed
    required property bool nested
    required property bool active
    required property bool unread
    required property string mentionBadge
    required property int occupantCount
    required property bool connected
    required property string avatarUrl
    required property string initial
    required property bool isBot
    required property bool isMember

    property WorkspaceModel workspace
    property bool focused: false
    signal pressedRow()
    // A voice occupant who is a known member of the server: its card, or its menu.
    signal memberActivated(string userId, Item item)
    signal memberContextRequested(string userId, Item item, real x, real y)

    objectName: kind === "channel" ? "channelRow_" + name : kind === "category"
                ? "categoryRow_" + name : "occupantRow_" + name
    implicitHeight: kind === "category" ? 34 : kind === "channel" ? 34 : 28
    height: implicitHeight

    function activate() {
        if (kind === "category")
            workspace.channels.toggleCategory(itemId)
        else if (kind === "channel")
            workspace.selectChannel(itemId)
        else if (kind === "occupant" && isMember)
            memberActivated(itemId, row)
    }

    Accessible.role: kind === "category" ? Accessible.Button : Accessible.ListItem
    Accessible.name: name

    HoverHandler { id: hover; enabled: row.kind !== "occupant" }
    TapHandler {
        enabled: row.kind !== "occupant"
        onTapped: { row.pressedRow(); row.activate() }
    }
    TapHandler {
        enabled: row.kind === "occupant" && row.isMember
        onTapped: { row.pressedRow(); row.activate() }
    }
    TapHandler {
        enabled: row.kind === "occupant" && row.isMember
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => {
            const at = row.mapToItem(null, eventPoint.position.x, eventPoint.position.y)
            row.memberContextRequested(row.itemId, row, at.x, at.y)
        }
    }

    Rectangle {
        anchors { fill: parent; topMargin: 1; bottomMargin: 1
                  leftMargin: row.nested && row.kind !== "category" ? Theme.spacingS : 0 }
        visible: row.kind === "channel"
        radius: Theme.radiusS
        color: row.active ? Theme.surfaceHover : hover.hovered ? Theme.surfaceRaised : "transparent"
        border.width: row.focused ? 2 : 0
        border.color: Theme.focusRing
        Rectangle {
            visible: row.active
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            width: 3; height: 16; radius: 2
            color: Theme.accent
        }
    }

    // Category: caret and name.
    Row {
        visible: row.kind === "category"
        anchors { left: parent.left; leftMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter
                  verticalCenterOffset: 3 }
        spacing: Theme.spacingXs
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron-down"
            size: 12
            color: hover.hovered || row.focused ? Theme.text : Theme.textFaint
            rotation: row.collapsed ? -90 : 0
            Behavior on rotation { NumberAnimation { duration: 100 } }
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: row.name
            color: hover.hovered || row.focused ? Theme.text : Theme.textFaint
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 0.8
        }
    }
    Rectangle {
        visible: row.kind === "category" && row.focused
        anchors.fill: parent
        color: "transparent"
        radius: Theme.radiusS
        border.width: 2
        border.color: Theme.focusRing
    }

    // Channel: glyph, name, badges.
    Item {
        visible: row.kind === "channel"
        anchors { fill: parent; leftMargin: (row.nested ? Theme.spacingS : 0) + Theme.spacingS
                  rightMargin: Theme.spacingS }
        AppIcon {
            id: glyph
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            name: row.channelType === ChannelType.Voice ? "speaker" : "hash"
            size: 16
            color: row.active || row.unread ? Theme.text : Theme.textFaint
        }
        PlainText {
            objectName: "channelName"
            anchors { left: glyph.right; leftMargin: Theme.spacingS; right: badges.left
                      rightMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter }
            text: row.name
            elide: Text.ElideRight
            color: row.active || row.unread ? Theme.text
                 : hover.hovered ? Theme.textMuted : Theme.textMuted
            font.pixelSize: Theme.fontBody
            font.weight: row.unread ? Font.Bold : (row.active ? Font.DemiBold : Font.Normal)
        }
        Row {
            id: badges
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            spacing: Theme.spacingXs
            Rectangle {
                objectName: "unreadDot"
                visible: row.unread && row.mentionBadge.length === 0
                anchors.verticalCenter: parent.verticalCenter
                width: 8; height: 8; radius: 4
                color: Theme.text
            }
            CountBadge {
                objectName: "mentionBadge"
                anchors.verticalCenter: parent.verticalCenter
                text: row.channelType === ChannelType.Text ? row.mentionBadge : ""
            }
            CountBadge {
                objectName: "occupantBadge"
                anchors.verticalCenter: parent.verticalCenter
                text: row.channelType === ChannelType.Voice && row.occupantCount > 0
                      ? String(row.occupantCount) : ""
                fill: Theme.surfaceRaised
                ink: Theme.textMuted
            }
            CountBadge {
                anchors.verticalCenter: parent.verticalCenter
                text: row.connected ? I18n.t("channelSidebar.voice.connected") : ""
                fill: Theme.success
                ink: Theme.accentText
            }
        }
    }

    // Voice occupant: avatar or initial, name, bot mark.
    Row {
        visible: row.kind === "occupant"
        anchors { left: parent.left; verticalCenter: parent.verticalCenter
                  leftMargin: (row.nested ? Theme.spacingS : 0) + 34 }
        spacing: Theme.spacingS
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20; radius: 10
            color: Theme.surfaceRaised
            clip: true
            PlainText {
                anchors.centerIn: parent
                visible: face.status !== Image.Ready
                text: row.initial
                color: Theme.textMuted
                font.pixelSize: 10
                font.weight: Font.Bold
            }
            Image {
                id: face
                anchors.fill: parent
                visible: status === Image.Ready
                source: row.avatarUrl
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 40
                sourceSize.height: 40
            }
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: row.name
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall + 1
        }
        Rectangle {
            visible: row.isBot
            anchors.verticalCenter: parent.verticalCenter
            width: botLabel.implicitWidth + 8; height: 15; radius: 4
            color: Theme.accentStrong
            PlainText {
                id: botLabel
                anchors.centerIn: parent
                text: I18n.t("common.botBadge")
                color: Theme.accentText
                font.pixelSize: 9
                font.weight: Font.Bold
            }
        }
    }
}
