pragma ComponentBehavior: Bound

import QtQuick
import Parlino

// The product's side of the sign-in view: what Parlino is and three things it does.
Column {
    id: hero
    objectName: "heroPanel"
    spacing: Theme.spacingXl

    Row {
        spacing: Theme.spacingM
        BrandMark { size: 44; anchors.verticalCenter: parent.verticalCenter }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            PlainText {
                text: I18n.t("login.hero.product")
                color: Theme.accent
                font.pixelSize: Theme.fontSmall + 1
                font.weight: Font.DemiBold
                font.letterSpacing: 0.3
            }
            PlainText {
                text: "Parlino"
                color: Theme.text
                font.pixelSize: Theme.fontTitle
                font.weight: Font.Bold
            }
        }
    }

    PlainText {
        width: hero.width
        text: I18n.t("login.hero.title")
        color: Theme.text
        font.pixelSize: Theme.fontHero - 10
        font.weight: Font.Bold
        lineHeight: 1.12
        wrapMode: Text.WordWrap
    }
    PlainText {
        width: hero.width
        text: I18n.t("login.hero.body")
        color: Theme.textMuted
        font.pixelSize: Theme.fontLarge
        lineHeight: 1.35
        wrapMode: Text.WordWrap
    }

    Column {
        width: hero.width
        spacing: Theme.spacingS
        Repeater {
            model: [
                { number: "01", key: "security" },
                { number: "02", key: "chat" },
                { number: "03", key: "voice" }
            ]
            delegate: Rectangle {
                id: tile
                required property var modelData
                objectName: "heroFeature_" + modelData.key
                width: hero.width
                height: tileRow.implicitHeight + 2 * Theme.spacingL
                radius: Theme.radiusM
                color: Qt.rgba(1, 1, 1, 0.025)
                border.color: Theme.border

                Row {
                    id: tileRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                              leftMargin: Theme.spacingL; rightMargin: Theme.spacingL }
                    spacing: Theme.spacingL
                    PlainText {
                        id: number
                        text: tile.modelData.number
                        color: Theme.accent
                        font.pixelSize: Theme.fontLarge
                        font.weight: Font.Bold
                        font.family: "monospace"
                    }
                    Column {
                        width: tileRow.width - number.width - tileRow.spacing
                        spacing: 2
                        PlainText {
                            text: I18n.t("login.hero.feature." + tile.modelData.key + ".title")
                            color: Theme.text
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.DemiBold
                        }
                        PlainText {
                            width: parent.width
                            text: I18n.t("login.hero.feature." + tile.modelData.key + ".body")
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSmall + 1
                            wrapMode: Text.WordWrap
                            lineHeight: 1.25
                        }
                    }
                }
            }
        }
    }
}
