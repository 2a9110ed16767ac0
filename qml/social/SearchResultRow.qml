import QtQuick
import Parlino

// One user search result with what the relationship allows: open or start the direct message
// with a friend, the "Blocked" chip, send a request, accept or reject theirs, withdraw one's own.
PersonRow {
    id: result
    required property string userId
    required username
    required displayName
    required avatarUrl
    required initial
    required statusLabel
    required statusColor
    required property string relationshipState
    required property string friendshipId
    required property string directConversationId
    required property SocialPanelModel panel

    readonly property bool hasRequest: friendshipId.length > 0

    objectName: "searchResult"
    PanelButton {
        objectName: "resultOpen"
        visible: result.relationshipState === "friends"
        label: result.directConversationId.length > 0 ? I18n.t("social.actions.open")
                                                       : I18n.t("social.actions.startMessage")
        onClicked: result.panel.openDirectMessage(result.userId)
    }
    Pill {
        objectName: "resultBlocked"
        visible: result.relationshipState === "blocked"
        height: 26
        anchors.verticalCenter: parent.verticalCenter
        text: I18n.t("social.state.blocked")
        tint: Theme.danger
    }
    PanelButton {
        objectName: "resultSendRequest"
        visible: result.relationshipState === "none" || result.relationshipState === "rejected"
        label: I18n.t("social.actions.sendRequest")
        busyLabel: I18n.t("social.actions.sendingRequest")
        busy: result.panel.busyKey === "send:" + result.userId
        onClicked: result.panel.sendRequest(result.userId)
    }
    PanelButton {
        objectName: "resultAccept"
        visible: result.relationshipState === "incoming" && result.hasRequest
        label: I18n.t("social.actions.accept")
        busyLabel: I18n.t("social.actions.accepting")
        busy: result.panel.busyKey === "accept:" + result.friendshipId
        onClicked: result.panel.accept(result.friendshipId, result.userId)
    }
    PanelButton {
        objectName: "resultReject"
        visible: result.relationshipState === "incoming" && result.hasRequest
        tone: "secondary"
        label: I18n.t("social.actions.reject")
        busyLabel: I18n.t("social.actions.rejecting")
        busy: result.panel.busyKey === "reject:" + result.friendshipId
        onClicked: result.panel.reject(result.friendshipId)
    }
    PanelButton {
        objectName: "resultWithdraw"
        visible: result.relationshipState === "outgoing" && result.hasRequest
        tone: "secondary"
        label: I18n.t("social.actions.cancel")
        busyLabel: I18n.t("social.actions.cancelling")
        busy: result.panel.busyKey === "withdraw:" + result.friendshipId
        onClicked: result.panel.withdraw(result.friendshipId)
    }
}
