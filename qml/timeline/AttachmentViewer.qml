import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Parlino

// A picture over the whole window. Escape or a click beside the picture closes it.
Popup {
    id: viewer
    objectName: "attachmentViewer"
    required property TimelineModel timeline
    property string messageId
    property var attachment: ({})
    property string address: ""
    property bool fetching: false
    readonly property bool saving: !!attachment.id && !!timeline.savingAttachments[attachment.id]
    signal saveRequested(string messageId, var attachment)

    function openFor(id: string, item: var) {
        messageId = id
        attachment = item
        address = item.url || ""
        fetching = true
        open()
        timeline.requestImageAddress(id, item.id)
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    T.Overlay.modal: Rectangle { color: "#e6070a0f" }
    background: Item {}

    Connections {
        target: viewer.timeline
        enabled: viewer.opened
        function onImageAddressReady(attachmentId: string, url: string) {
            if (attachmentId !== viewer.attachment.id)
                return
            viewer.fetching = false
            if (url.length > 0)
                viewer.address = url
        }
    }

    MouseArea {
        anchors.fill: parent
        Accessible.role: Accessible.Dialog
        Accessible.name: I18n.t("chat.imagePreviewDialogAria", {fileName: viewer.attachment.fileName || ""})
        onClicked: viewer.close()
    }

    Rectangle {
        id: toolbar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: Theme.surface
        border.color: Theme.border
        Column {
            anchors { left: parent.left; leftMargin: Theme.spacingL; verticalCenter: parent.verticalCenter
                      right: tools.left; rightMargin: Theme.spacingL }
            PlainText {
                width: parent.width
                text: viewer.attachment.fileName || ""
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                elide: Text.ElideMiddle
            }
            PlainText {
                text: viewer.timeline.sizeText(viewer.attachment.sizeBytes || 0)
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
        }
        Row {
            id: tools
            anchors { right: parent.right; rightMargin: Theme.spacingL; verticalCenter: parent.verticalCenter }
            spacing: Theme.spacingS
            AppButton {
                objectName: "viewerSave"
                tone: "secondary"
                implicitHeight: 32
                text: viewer.saving ? I18n.t("chat.savingFile") : I18n.t("common.save")
                enabled: !viewer.saving
                onClicked: viewer.saveRequested(viewer.messageId, viewer.attachment)
            }
            IconButton {
                objectName: "viewerClose"
                iconName: "close"
                label: I18n.t("chat.imagePreviewClose")
                onClicked: viewer.close()
            }
        }
    }

    Image {
        id: picture
        anchors { top: toolbar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom
                  margins: Theme.spacingXl }
        source: viewer.address
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        sourceSize.width: 2048
        // Clicks on the picture itself do not close the viewer.
        MouseArea {
            x: (parent.width - parent.paintedWidth) / 2
            y: (parent.height - parent.paintedHeight) / 2
            width: parent.paintedWidth
            height: parent.paintedHeight
        }
    }
    PlainText {
        visible: viewer.fetching && viewer.address.length === 0
        anchors.centerIn: picture
        text: I18n.t("chat.imageLoading")
        color: Theme.textMuted
        font.pixelSize: Theme.fontBody
    }
}
