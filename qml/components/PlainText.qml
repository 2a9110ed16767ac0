import QtQuick

// Text that never reads markup. Names, topics and messages come from the service or from other
// people, and Text would otherwise guess rich text and render their tags (or load their images).
Text {
    textFormat: Text.PlainText
}
