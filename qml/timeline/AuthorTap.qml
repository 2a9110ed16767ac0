import QtQuick
import Parlino

// The author's avatar and name as buttons: a click opens the author's member popout, a right
// click the member actions menu at the pointer.
Item {
    id: tap
    required property Item target
    required property string userId
    required property string name

    anchors.fill: parent

    HoverHandler { cursorShape: Qt.PointingHandCursor }
    TapHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onTapped: (point, button) => {
            if (button === Qt.RightButton) {
                const at = tap.mapToItem(null, point.position.x, point.position.y)
                MemberRequests.openAuthorMenu(tap.userId, tap.name, at.x, at.y)
            } else {
                const box = tap.target.mapToItem(null, 0, 0, tap.target.width, tap.target.height)
                MemberRequests.openAuthorPopout(tap.userId, Qt.rect(box.x, box.y, box.width,
                                                                    box.height))
            }
        }
    }
}
