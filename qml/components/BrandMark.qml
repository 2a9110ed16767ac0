import QtQuick

// The product mark from the compiled-in favicon.
Image {
    property int size: 20
    width: size
    height: size
    sourceSize.width: size * 2
    sourceSize.height: size * 2
    source: "asset:/favicon.svg"
    smooth: true
}
