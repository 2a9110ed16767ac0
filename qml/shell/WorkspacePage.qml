import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The signed-in workspace: three columns over the bottom rail. Above 1380 px the side columns are
// 238 and 252 px; up to 1380 px 272 and 300 px; up to 1200 px two columns with the channel sidebar
// below; up to 960 px one scrolling column (centre, members, channels).
Item {
    id: page
    objectName: "workspacePage"
    property alias model: workspace
    // Member rows connect their activation and context requests here.
    property alias memberInteractions: memberInteractions

    readonly property string columns: width > 1200 ? "three" : width > 960 ? "two" : "one"
    readonly property int leftWidth: columns === "two" ? 252 : width > 1380 ? 238 : 272
    readonly property int rightWidth: width > 1380 ? 252 : 300
    readonly property int gap: Theme.spacingS
    readonly property bool serverSpace: workspace.workspace === WorkspaceModel.ServerSpace

    // Every member click and member menu request of the workspace (member list, voice occupants)
    // comes out here, with the element clicked as the anchor and the pointer in window
    // coordinates: the one place the member card and the member menu attach to.
    signal memberActivated(string userId, Item item)
    signal memberContextRequested(string userId, Item item, real x, real y)

    onMemberActivated: (userId, item) => memberInteractions.openPopout(userId, item)
    // The menu takes the pointer in the anchor's own coordinates.
    onMemberContextRequested: (userId, item, x, y) => {
        const at = item.mapFromItem(null, x, y)
        memberInteractions.openMenu(userId, item, at.x, at.y)
    }

    function openAddServer() { addServer.openDialog() }
    // The group modal of the friends workspace, with every available friend to pick from.
    function openGroupCreation() { groupCreation.openDialog() }

    WorkspaceModel {
        id: workspace
        Component.onCompleted: start()
    }

    LoadingCard {
        visible: workspace.loading
        anchors.centerIn: parent
    }

    Flickable {
        id: scroller
        visible: !workspace.loading
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: rail.top
                  margins: page.gap; bottomMargin: page.gap }
        clip: true
        contentWidth: width
        contentHeight: grid.height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Item {
            id: grid
            width: scroller.width
            readonly property int view: scroller.height
            // Heights of the stacked layouts; the centre keeps most of the screen.
            readonly property int sideBelow: 280
            readonly property int topRow: Math.max(360, view - sideBelow - page.gap)
            // Stacked, the centre leaves room for the next panel's edge as a cue to scroll; the edge
            // stays short of the placeholder texts so that none of them shows cut in half.
            readonly property int centreTall: Math.max(360, view - 48)
            // The conversation list needs more room than the member strip.
            readonly property int membersTall: page.serverSpace ? 160 : 420
            readonly property int channelsTall: Math.max(420, view)
            height: page.columns === "three" ? view
                  : page.columns === "two" ? topRow + page.gap + sideBelow
                  : centreTall + membersTall + channelsTall + 2 * page.gap

            // Left column: the active server's members, "Standing by" while no server is active,
            // or the conversation list.
            Loader {
                id: leftColumn
                objectName: "leftColumn"
                x: 0
                y: page.columns === "one" ? grid.centreTall + page.gap : 0
                width: page.columns === "one" ? grid.width : page.leftWidth
                height: page.columns === "three" ? grid.height
                      : page.columns === "two" ? grid.topRow : grid.membersTall
                sourceComponent: !page.serverSpace ? conversationInbox
                               : workspace.hasActiveServer ? memberColumn : memberPlaceholder
            }

            // Centre: the channel stage, or the direct-message view.
            Loader {
                id: centre
                objectName: "centreColumn"
                x: page.columns === "one" ? 0 : page.leftWidth + page.gap
                y: 0
                width: page.columns === "one" ? grid.width
                     : page.columns === "two" ? grid.width - page.leftWidth - page.gap
                     : grid.width - page.leftWidth - page.rightWidth - 2 * page.gap
                height: page.columns === "three" ? grid.height
                      : page.columns === "two" ? grid.topRow : grid.centreTall
                sourceComponent: page.serverSpace ? stageView : conversationView
            }

            // Right column: channel sidebar of the active server, or friends and requests.
            Loader {
                id: rightColumn
                objectName: "rightColumn"
                x: page.columns === "three" ? grid.width - page.rightWidth : 0
                y: page.columns === "three" ? 0
                 : page.columns === "two" ? grid.topRow + page.gap
                 : grid.centreTall + grid.membersTall + 2 * page.gap
                width: page.columns === "three" ? page.rightWidth : grid.width
                height: page.columns === "three" ? grid.height
                      : page.columns === "two" ? grid.sideBelow : grid.channelsTall
                sourceComponent: !page.serverSpace ? socialPanel
                               : workspace.hasActiveServer ? sidebarView : channelPlaceholder
            }
        }
    }

    BottomRail {
        id: rail
        visible: !workspace.loading
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  margins: page.gap }
        model: workspace
        leftWidth: page.columns === "one" ? 150 : page.leftWidth
        rightWidth: page.columns === "one" ? 220 : page.rightWidth
        onAddServerRequested: addServer.openDialog()
        onManageRequested: (serverId) => manage.openFor(serverId, "rail")
    }

    // The views below are made by the Loaders above and read this file's ids. Qt 6.4's Loader
    // refuses components bound to their file, so qmllint cannot prove these reads.
    // qmllint disable unqualified
    Component {
        id: stageView
        ChannelStage {
            model: workspace
            onAddServerRequested: addServer.openDialog()
        }
    }
    Component {
        id: sidebarView
        ChannelSidebar {
            model: workspace
            onManageRequested: (serverId) => manage.openFor(serverId, "sidebar")
            onMemberActivated: (userId, item) => page.memberActivated(userId, item)
            onMemberContextRequested: (userId, item, x, y) =>
                page.memberContextRequested(userId, item, x, y)
        }
    }
    // The active server's members.
    Component {
        id: memberColumn
        MemberList {
            onMemberActivated: (userId, item) => page.memberActivated(userId, item)
            onMemberContextRequested: (userId, item, x, y) =>
                page.memberContextRequested(userId, item, x, y)
        }
    }
    Component {
        id: memberPlaceholder
        PanelPlaceholder {
            objectName: "memberPlaceholder"
            iconName: "users"
            title: I18n.t("app.page.memberPlaceholder.title")
            body: I18n.t("app.page.memberPlaceholder.body")
        }
    }
    Component {
        id: channelPlaceholder
        PanelPlaceholder {
            objectName: "channelPlaceholder"
            iconName: "hash"
            kicker: I18n.t("app.page.channelPlaceholder.kicker")
            title: I18n.t("app.page.channelPlaceholder.title")
            body: I18n.t("app.page.channelPlaceholder.body")
        }
    }
    Component {
        id: conversationInbox
        ConversationInbox {}
    }
    Component {
        id: conversationView
        ConversationView {}
    }
    Component {
        id: socialPanel
        SocialPanel {
            onCreateGroupRequested: page.openGroupCreation()
        }
    }
    // qmllint enable unqualified

    AddServerModal {
        id: addServer
        workspace: workspace
    }

    ServerManageDialog {
        id: manage
        workspace: workspace
    }

    // The member popout and the profile card follow their stores; member rows and message
    // authors reach the popout and the member menu through memberInteractions.
    MemberPopout { id: memberPopout }
    ProfileCard { id: profileCard }
    MemberInteractions { id: memberInteractions }

    ContactsModel { id: people }
    GroupPickerDialog {
        id: groupCreation
        objectName: "groupCreationDialog"
        title: I18n.t("app.page.groupModal.title")
        description: I18n.t("app.page.groupModal.description")
        confirmLabel: I18n.t("app.page.groupModal.confirm")
        contacts: people.groupCandidates
        submitting: people.groupSubmitting
        onSubmitted: (userIds, name) => people.createGroup(userIds, name)
    }
    Connections {
        target: people
        function onGroupFinished(created: bool) { if (created) groupCreation.close() }
    }
}
