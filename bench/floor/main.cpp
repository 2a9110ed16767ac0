// The floor the client's start-up is measured against: the least a Qt Quick program can be,
// with the same Qt, the same renderer and the same window size.
#include "host/RendererChoice.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv)
{
    parlino::host::chooseRenderer();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 1280
    height: 800
    visible: true
    title: "floor"
    Text { anchors.centerIn: parent; text: "floor" }
})");
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
