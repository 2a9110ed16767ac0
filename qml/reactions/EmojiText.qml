import QtQuick
import Parlino

// An emoji drawn from the colour emoji font: the interface's text fonts carry black-and-white
// glyphs for some of them (faces, ⚡, ☕) and would otherwise be picked first.
PlainText {
    font.family: "Noto Color Emoji"
}
