import QtQuick
import QtQuick.Controls.Basic
import Parlino

// What the stage shows while nobody is signed in: the product beside the form at wide sizes,
// the form alone when narrow. Scrolls when the form is taller than the window.
Item {
    id: view
    objectName: "signInView"
    readonly property bool wide: width >= 1100
    readonly property int margin: wide ? Theme.spacingHuge : Theme.spacingXl

    SignInViewModel {
        id: viewModel
        objectName: "signInViewModel"
    }

    // A quiet glow behind the form, so the page is not a flat slab.
    Rectangle {
        width: view.width * 0.9
        height: width
        radius: width / 2
        x: view.wide ? view.width * 0.45 : view.width * 0.05
        y: -height * 0.55
        opacity: 0.5
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#1a2dd4bf" }
            GradientStop { position: 1.0; color: "#002dd4bf" }
        }
    }

    Flickable {
        id: scroller
        objectName: "signInScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, layout.implicitHeight + 2 * view.margin)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        Row {
            id: layout
            readonly property int cardWidth: Math.min(460, view.width - 2 * view.margin)
            x: (scroller.width - width) / 2
            y: (scroller.contentHeight - height) / 2
            spacing: view.wide ? Math.min(96, view.width * 0.06) : 0

            HeroPanel {
                visible: view.wide
                width: visible ? Math.min(540, view.width - layout.cardWidth - layout.spacing - 2 * view.margin) : 0
                anchors.verticalCenter: parent.verticalCenter
            }
            SignInCard {
                id: card
                width: layout.cardWidth
                model: viewModel
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    LegalDocumentDialog { model: viewModel }

    // Keyboard focus moving past the visible part scrolls it into view.
    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged() {
            const item = view.Window.activeFocusItem
            let inside = false
            for (let p = item; p && !inside; p = p.parent)
                inside = p === scroller.contentItem
            if (!inside)
                return
            const top = item.mapToItem(scroller.contentItem, 0, 0).y - Theme.spacingXl
            const bottom = top + item.height + 2 * Theme.spacingXl
            if (top < scroller.contentY)
                scroller.contentY = Math.max(0, top)
            else if (bottom > scroller.contentY + scroller.height)
                scroller.contentY = Math.min(scroller.contentHeight - scroller.height, bottom - scroller.height)
        }
    }

    Component.onCompleted: card.focusFirstField()
}
