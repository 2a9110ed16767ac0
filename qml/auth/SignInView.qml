import QtQuick
import QtQuick.Controls.Basic
import Parlino

// What the stage shows while nobody is signed in: the product beside the form at wide sizes,
// the form alone when narrow. The form scrolls on its own when it is taller than the window.
Item {
    id: view
    objectName: "signInView"
    readonly property bool wide: width >= 1100
    readonly property int margin: wide ? Theme.spacingHuge : Theme.spacingXl
    readonly property int cardWidth: Math.min(460, width - 2 * margin)
    readonly property int gap: Math.min(96, width * 0.06)
    // Hero and card side by side, centred together.
    readonly property int heroWidth: wide ? Math.min(540, width - cardWidth - gap - 2 * margin) : 0
    readonly property int groupLeft: Math.max(margin, (width - heroWidth - (wide ? gap : 0) - cardWidth) / 2)

    SignInViewModel {
        id: viewModel
        objectName: "signInViewModel"
    }

    // A soft light behind the card, so the page is not a flat slab. Painted small and scaled up:
    // a smooth gradient loses nothing, and the picture and its texture stay a few kilobytes
    // instead of megabytes.
    Canvas {
        id: glow
        readonly property real centreX: view.wide ? view.groupLeft + view.heroWidth + view.gap + view.cardWidth / 2
                                                  : view.width / 2
        // Square, so the light fades out before any edge.
        readonly property real extent: Math.min(Math.max(view.width, view.height), 1100)
        width: 128
        height: 128
        scale: extent / width
        smooth: true
        x: centreX - width / 2
        y: view.height / 2 - height / 2
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const radius = width / 2
            const gradient = ctx.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, radius)
            gradient.addColorStop(0, Qt.rgba(0.18, 0.83, 0.75, 0.10))
            gradient.addColorStop(0.55, Qt.rgba(0.18, 0.83, 0.75, 0.035))
            gradient.addColorStop(1, Qt.rgba(0.18, 0.83, 0.75, 0))
            ctx.fillStyle = gradient
            ctx.fillRect(0, 0, width, height)
        }
    }

    HeroPanel {
        visible: view.wide
        x: view.groupLeft
        width: view.heroWidth
        anchors.verticalCenter: parent.verticalCenter
    }

    Flickable {
        id: scroller
        objectName: "signInScroller"
        x: view.wide ? view.groupLeft + view.heroWidth + view.gap - view.margin : 0
        width: view.wide ? view.cardWidth + 2 * view.margin : view.width
        height: view.height
        contentWidth: width
        contentHeight: Math.max(height, card.implicitHeight + 2 * view.margin)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        SignInCard {
            id: card
            x: (scroller.width - width) / 2
            y: (scroller.contentHeight - height) / 2
            width: view.cardWidth
            height: implicitHeight
            model: viewModel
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
