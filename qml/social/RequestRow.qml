import QtQuick
import Parlino

// A pending friend request: an incoming one is accepted or rejected, an outgoing one is marked
// "Pending" and can be withdrawn. The presence label is followed by the request's time.
PersonRow {
    id: request
    required property string userId
    required username
    required displayName
    required avatarUrl
    required initial
    required statusLabel
    required statusColor
    required property string friendshipId
    required property string requestedAt
    required property SocialPanelModel panel
    property bool incoming: true

    objectName: incoming ? "incomingRequest" : "outgoingRequest"
    detail: requestedAt

    PanelButton {
        objectName: "requestAccept"
        visible: request.incoming
        label: I18n.t("social.actions.accept")
        busyLabel: I18n.t("social.actions.accepting")
        busy: request.panel.busyKey === "accept:" + request.friendshipId
        onClicked: request.panel.accept(request.friendshipId, request.userId)
    }
    PanelButton {
        objectName: "requestReject"
        visible: request.incoming
        tone: "secondary"
        label: I18n.t("social.actions.reject")
        busyLabel: I18n.t("social.actions.rejecting")
        busy: request.panel.busyKey === "reject:" + request.friendshipId
        onClicked: request.panel.reject(request.friendshipId)
    }
    Pill {
        objectName: "requestPending"
        visible: !request.incoming
        height: 26
        anchors.verticalCenter: parent.verticalCenter
        text: I18n.t("social.state.pending")
        tint: Theme.warning
    }
    PanelButton {
        objectName: "requestWithdraw"
        visible: !request.incoming
        tone: "secondary"
        label: I18n.t("social.actions.cancel")
        busyLabel: I18n.t("social.actions.cancelling")
        busy: request.panel.busyKey === "withdraw:" + request.friendshipId
        onClicked: request.panel.withdraw(request.friendshipId)
    }
}
