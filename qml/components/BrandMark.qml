import QtQuick

// The product mark from the compiled-in favicon.
Image {
    property int size: 20
    width: size
    height: size
    sourceSize: Qt.size(size * 2, size * 2)
    source: "asset:/favicon.svg"
    smooth: true
}
