import QtQuick
import Parlino

// The signed-in workspace. Until its columns arrive it shows the loading card.
Item {
    id: page
    objectName: "workspacePage"

    LoadingCard { anchors.centerIn: parent }
}
