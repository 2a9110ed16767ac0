/*
 * A QML singleton that forwards window commands from the views to the top-level window labelled
 * main. The window is looked up by name on every call, so each command does nothing when that
 * window is absent. The maximized property stays live by connecting to the window's state changes
 * once the window has been seen.
 */
#include "host/WindowHost.h"

#include "BuildConfig.h"
#include "host/MainWindow.h"

namespace parlino::host {

WindowHost::WindowHost(QObject* parent)
    : QObject(parent)
{}

WindowHost* WindowHost::create(QQmlEngine* engine, QJSEngine*)
{
    // One per engine, owned by it.
    return new WindowHost(engine);
}

QWindow* WindowHost::window() const
{
    return findWindow(QString::fromLatin1(kMainWindowLabel));
}

// Connects once per distinct window; a new window under the same label gets its own connection.
void WindowHost::track()
{
    QWindow* w = window();
    if (!w || w == m_tracked)
        return;
    m_tracked = w;
    connect(w, &QWindow::windowStateChanged, this, &WindowHost::maximizedChanged);
}

bool WindowHost::maximized() const
{
    // Reading the property starts tracking, so the first binding evaluation hooks up change
    // notifications.
    const_cast<WindowHost*>(this)->track();
    QWindow* w = window();
    return w && (w->windowStates() & Qt::WindowMaximized);
}

QString WindowHost::version() const
{
    return QString::fromLatin1(build::kVersion);
}

QString WindowHost::productName() const
{
    return QString::fromLatin1(build::kProductName);
}

void WindowHost::minimize()
{
    if (QWindow* w = window())
        w->showMinimized();
}

void WindowHost::toggleMaximize()
{
    track();
    if (QWindow* w = window())
        w->windowStates() & Qt::WindowMaximized ? w->showNormal() : w->showMaximized();
}

void WindowHost::close()
{
    if (QWindow* w = window())
        w->close();
}

void WindowHost::startDragging()
{
    if (QWindow* w = window())
        w->startSystemMove();
}

bool WindowHost::startResizing(int edges)
{
    // Rejects an empty set, bits outside the four edges and opposite pairs: Top|Left passes,
    // Top|Bottom fails.
    constexpr int kAllEdges = Qt::TopEdge | Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge;
    const bool opposite = ((edges & Qt::TopEdge) && (edges & Qt::BottomEdge)) ||
                          ((edges & Qt::LeftEdge) && (edges & Qt::RightEdge));
    if (edges == 0 || (edges & ~kAllEdges) || opposite)
        return false;
    QWindow* w = window();
    // System resize is refused while the window is maximized or fullscreen.
    if (!w || (w->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return false;
    return w->startSystemResize(Qt::Edges(edges));
}

} // namespace parlino::host
