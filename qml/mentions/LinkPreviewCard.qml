import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The preview of a link: site, title, description, picture and the address. Activating it asks
// for confirmation to open the address; the hide button only hides it.
Item {
    id: root
    // The record (url, siteName, title, description, imageUrl) or null.
    property var preview: null
    property string fallbackUrl
    property bool loading: false
    property bool dismissible: false
    signal dismissed()

    objectName: "linkPreviewCard"
    visible: card.shown
    implicitWidth: 440
    implicitHeight: visible ? body.implicitHeight : 0

    // Its text column sizes itself only when the window next lays out; a list placing the card
    // needs the height now.
    function settleHeight() {
        content.ensurePolished()
    }

    LinkPreviewModel {
        id: card
        preview: root.preview
        fallbackUrl: root.fallbackUrl
        loading: root.loading
    }

    AbstractButton {
        id: body
        objectName: "linkPreviewBody"
        anchors.fill: parent
        implicitHeight: Math.max(content.implicitHeight, media.height) + 2 * Theme.spacingM
        enabled: card.enabled
        // Without an address that can be opened the card is only information.
        opacity: enabled ? 1 : 0.6
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Link
        Accessible.name: card.title
        Accessible.description: card.address
        onClicked: card.activate()
        Keys.onReturnPressed: card.activate()
        Keys.onEnterPressed: card.activate()

        background: Rectangle {
            radius: Theme.radiusM
            color: body.hovered ? Theme.surfaceHover : Theme.surfaceRaised
            border.width: body.visualFocus ? 2 : 1
            border.color: body.visualFocus ? Theme.focusRing : Theme.border
            Rectangle {
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom
                          margins: 1 }
                width: 3
                radius: 2
                color: Theme.accent
            }
        }

        Item {
            id: media
            objectName: "linkPreviewMedia"
            anchors { left: parent.left; leftMargin: Theme.spacingM; top: parent.top
                      topMargin: Theme.spacingM }
            width: 72; height: 72

            Rectangle {
                anchors.fill: parent
                radius: Theme.radiusS
                color: Theme.surfaceSunken
                visible: picture.status !== Image.Ready
                AppIcon {
                    objectName: "linkPreviewPlaceholder"
                    anchors.centerIn: parent
                    name: "link"
                    size: 24
                    color: Theme.textFaint
                }
            }
            Image {
                id: picture
                objectName: "linkPreviewImage"
                anchors.fill: parent
                visible: status === Image.Ready
                // Asked for only once the card is on screen; the content policy decides
                // whether the address may be loaded at all.
                source: root.visible ? card.imageUrl : ""
                asynchronous: true
                cache: true
                sourceSize.width: 144
                sourceSize.height: 144
                fillMode: Image.PreserveAspectCrop
                Accessible.role: Accessible.Graphic
                Accessible.name: card.title
            }
        }

        Column {
            id: content
            anchors { left: media.right; leftMargin: Theme.spacingM; right: parent.right
                      rightMargin: root.dismissible ? 40 : Theme.spacingM; top: parent.top
                      topMargin: Theme.spacingM }
            spacing: 2

            PlainText {
                objectName: "linkPreviewSite"
                width: parent.width
                text: card.siteLine
                color: Theme.accent
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "linkPreviewTitle"
                width: parent.width
                text: card.title
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "linkPreviewDescription"
                width: parent.width
                visible: card.hasDescription
                text: card.description
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall + 1
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "linkPreviewAddress"
                width: parent.width
                text: card.address
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideMiddle
            }
        }
    }

    IconButton {
        objectName: "linkPreviewHide"
        visible: root.dismissible
        anchors { right: parent.right; top: parent.top; margins: Theme.spacingXs }
        iconName: "close"
        label: card.hideLabel
        onClicked: root.dismissed()
    }
}
