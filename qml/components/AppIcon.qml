import QtQuick
import Parlino

// One icon of the compiled-in sprite, tinted.
Image {
    id: root
    property string name
    property color color: Theme.text
    property int size: 18

    width: size
    height: size
    sourceSize.width: size * 2
    sourceSize.height: size * 2
    source: name.length > 0 ? "image://icon/" + name + "?color=" + encodeURIComponent(String(color)) : ""
    fillMode: Image.PreserveAspectFit
    smooth: true
}
