#pragma once

// Which scene graph renderer the window uses. Header-only, so the start-up benchmark's floor
// program makes the same choice without linking the client.

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace parlino::host {

// A machine with a graphics processor has a render node for it. Without one, OpenGL is a
// rasteriser that compiles its shaders with LLVM and redraws the whole window on every frame.
inline bool hasRenderNode(const QString& devices = QStringLiteral("/dev/dri"))
{
    return !QDir(devices)
                .entryList({QStringLiteral("renderD*")}, QDir::System | QDir::AllEntries)
                .isEmpty();
}

// Qt Quick's software renderer redraws only what changed and loads no OpenGL at all, which on a
// machine without a graphics processor is faster and a fraction of the memory. A renderer named
// in the environment is kept.
inline bool wantsSoftwareRenderer(bool renderNode)
{
    return !renderNode && !qEnvironmentVariableIsSet("QT_QUICK_BACKEND") &&
           !qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
}

// Call before the first window exists.
inline void chooseRenderer()
{
    if (wantsSoftwareRenderer(hasRenderNode()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace parlino::host
