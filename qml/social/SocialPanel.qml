import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The friends workspace's right column: group creation, the safety notes, the user search with
// what each result's relationship allows, the pending requests, and the selected person's shared
// servers. The search lives in FriendsStore, so it is still there when the user comes back.
Rectangle {
    id: panel
    objectName: "socialPanel"
    property alias model: social

    // The page owns the group dialog.
    signal createGroupRequested()

    radius: Theme.radiusL
    color: Theme.surface
    border.color: Theme.border

    SocialPanelModel { id: social }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 1
        clip: true
        contentWidth: width
        contentHeight: sections.implicitHeight + 2 * Theme.spacingM
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: sections
            x: Theme.spacingM
            y: Theme.spacingM
            width: scroller.width - 2 * Theme.spacingM
            spacing: Theme.spacingM

            // Header.
            Column {
                width: parent.width
                spacing: Theme.spacingXs
                PlainText {
                    text: I18n.t("social.conversationPanel.kicker")
                    color: Theme.accent
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.Bold
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 1.2
                }
                PlainText {
                    width: parent.width
                    text: I18n.t("social.conversationPanel.title")
                    color: Theme.text
                    font.pixelSize: Theme.fontTitle
                    font.weight: Font.DemiBold
                    wrapMode: Text.WordWrap
                }
                PlainText {
                    width: parent.width
                    text: I18n.t("social.conversationPanel.subtitle")
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                    wrapMode: Text.WordWrap
                }
            }

            PanelSection {
                objectName: "quickActionSection"
                width: parent.width
                kicker: I18n.t("social.conversationPanel.quickActionKicker")
                title: I18n.t("social.conversationPanel.newGroupTitle")
                PlainText {
                    width: parent.width
                    text: I18n.t("social.conversationPanel.newGroupBody")
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                    wrapMode: Text.WordWrap
                }
                PanelButton {
                    objectName: "createGroupButton"
                    label: I18n.t("social.actions.createGroup")
                    onClicked: panel.createGroupRequested()
                }
            }

            PanelSection {
                objectName: "safetySection"
                width: parent.width
                kicker: I18n.t("social.conversationPanel.safetyKicker")
                title: I18n.t("social.conversationPanel.safetyTitle")
                SafetyNote {
                    width: parent.width
                    label: I18n.t("social.conversationPanel.safetyPrivacyLabel")
                    body: I18n.t("social.conversationPanel.safetyPrivacyBody")
                }
                SafetyNote {
                    width: parent.width
                    tint: Theme.danger
                    label: I18n.t("social.conversationPanel.safetyModerationLabel")
                    body: I18n.t("social.conversationPanel.safetyModerationBody")
                }
            }

            // Qt 6.4's qmllint takes the outer ids a delegate with required properties reads for
            // unqualified (it cannot bind such a component to this file); they are in scope.
            PanelSection {
                id: findSection
                objectName: "findUserSection"
                width: parent.width
                kicker: I18n.t("social.conversationPanel.findUserKicker")
                title: I18n.t("social.conversationPanel.findUserTitle")
                AppTextField {
                    id: search
                    objectName: "userSearchField"
                    width: parent.width
                    accessibleName: I18n.t("social.search.aria")
                    placeholderText: I18n.t("social.search.placeholder")
                    inputMethodHints: Qt.ImhNoPredictiveText
                    text: social.searchQuery
                    onTextEdited: social.searchQuery = search.text
                }
                PlainText {
                    objectName: "searchNote"
                    width: parent.width
                    visible: text.length > 0
                    text: social.searchNote
                    color: social.searchState === SocialPanelModel.SearchFailed ? Theme.danger
                                                                                : Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                    wrapMode: Text.WordWrap
                }
                // qmllint disable unqualified
                Repeater {
                    objectName: "searchResults"
                    model: social.searchState === SocialPanelModel.SearchListed
                           || social.searchState === SocialPanelModel.SearchLoading
                           ? social.results : null
                    delegate: SearchResultRow {
                        width: findSection.contentWidth
                        panel: social
                    }
                }
                // qmllint enable unqualified
            }

            PanelSection {
                id: incomingSection
                objectName: "incomingSection"
                visible: social.incoming.count > 0
                width: parent.width
                kicker: I18n.t("social.conversationPanel.incomingKicker")
                title: I18n.t("social.conversationPanel.incomingCount",
                              {count: social.incoming.count})
                // qmllint disable unqualified
                Repeater {
                    model: social.incoming
                    delegate: RequestRow {
                        width: incomingSection.contentWidth
                        panel: social
                    }
                }
                // qmllint enable unqualified
            }

            PanelSection {
                id: outgoingSection
                objectName: "outgoingSection"
                visible: social.outgoing.count > 0
                width: parent.width
                kicker: I18n.t("social.conversationPanel.outgoingKicker")
                title: I18n.t("social.conversationPanel.outgoingCount",
                              {count: social.outgoing.count})
                // qmllint disable unqualified
                Repeater {
                    model: social.outgoing
                    delegate: RequestRow {
                        width: outgoingSection.contentWidth
                        panel: social
                        incoming: false
                    }
                }
                // qmllint enable unqualified
            }

            SelectedPerson {
                objectName: "selectedPerson"
                visible: social.selectedContact.valid
                width: parent.width
                panel: social
            }
        }
    }
}
