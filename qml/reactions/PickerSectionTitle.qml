import QtQuick
import Parlino

// The small upper-case title over a group of the picker.
PlainText {
    color: Theme.textFaint
    font.pixelSize: Theme.fontSmall - 1
    font.weight: Font.Bold
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.8
}
