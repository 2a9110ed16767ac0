pragma Singleton
import QtQuick

// Colours, type scale, spacing and radii shared by every view.
QtObject {
    readonly property color background: "#0f131a"
    readonly property color surface: "#151b24"
    readonly property color surfaceRaised: "#1c2430"
    readonly property color surfaceHover: "#232d3b"
    readonly property color surfaceSunken: "#0b0f15"
    readonly property color border: "#2a3442"
    readonly property color borderStrong: "#3a4657"
    readonly property color text: "#e7edf5"
    readonly property color textMuted: "#9aa7b8"
    readonly property color textFaint: "#6b7889"
    readonly property color accent: "#2dd4bf"
    readonly property color accentStrong: "#14b8a6"
    readonly property color accentText: "#062a26"
    readonly property color danger: "#f0616d"
    readonly property color dangerHover: "#f37a84"
    readonly property color warning: "#f5b748"
    readonly property color success: "#3ccf91"
    readonly property color focusRing: "#5eead4"
    // Tinted fills behind accent, danger and success marks (ARGB).
    readonly property color accentSoft: "#1f2dd4bf"
    readonly property color dangerSoft: "#24f0616d"
    readonly property color successSoft: "#243ccf91"
    readonly property color scrim: "#b3070a0f"

    readonly property string fontFamily: "Noto Sans"
    readonly property int fontSmall: 12
    readonly property int fontBody: 14
    readonly property int fontLarge: 16
    readonly property int fontTitle: 20
    readonly property int fontDisplay: 28
    readonly property int fontHero: 44

    readonly property int spacingXs: 4
    readonly property int spacingS: 8
    readonly property int spacingM: 12
    readonly property int spacingL: 16
    readonly property int spacingXl: 24
    readonly property int spacingXxl: 32
    readonly property int spacingHuge: 48

    readonly property int radiusS: 6
    readonly property int radiusM: 10
    readonly property int radiusL: 16

    readonly property int titleBarHeight: 36
}
