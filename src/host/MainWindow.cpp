/*
 * Implements the frameless main window, whose content is a swappable root item built from a QML
 * component. It keeps that item sized to the window and turns a close request into hiding plus a
 * signal. Free functions find a top-level window by object name and bring the main one to the
 * front.
 */
#include "host/MainWindow.h"

#include "BuildConfig.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcWindow, "parlino.window")

namespace parlino::host {

MainWindow::MainWindow(QWindow* parent)
    : QQuickWindow(parent)
{
    setObjectName(QString::fromLatin1(kMainWindowLabel));
    setTitle(QString::fromLatin1(build::kProductName));
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(1280, 800);
    setMinimumSize(QSize(900, 600));
    setColor(QColor(0x0f, 0x13, 0x1a));
}

MainWindow::~MainWindow()
{
    clearRoot();
}

// Any earlier root is dropped first. On failure the component's errors are kept for errors() and
// no root is set, so rootObject() stays null.
bool MainWindow::loadRoot(QQmlEngine& engine, const QUrl& url)
{
    clearRoot();
    QQmlComponent component(&engine, url);
    QObject* object = component.create();
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        m_errors = component.errors();
        for (const QQmlError& error : std::as_const(m_errors))
            qCCritical(lcWindow).noquote() << "[app] root view failed:" << error.toString();
        // A created object that is not an item is deleted instead of being kept.
        delete object;
        return false;
    }
    m_errors.clear();
    m_root = item;
    // Parenting to the content item puts the view in the window, and sizing it here matters
    // because resizeEvent only covers later resizes.
    item->setParentItem(contentItem());
    item->setSize(size());
    return true;
}

void MainWindow::clearRoot()
{
    // The root belongs to the engine of its interface; it goes before that engine does.
    delete m_root.data();
    m_root = nullptr;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QQuickWindow::resizeEvent(event);
    if (m_root)
        m_root->setSize(size());
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Close) {
        // The signed-in interface, its hub connection and any voice room keep running.
        event->ignore();
        hide();
        emit closeRequested();
        return true;
    }
    return QQuickWindow::event(event);
}

// Linear search of the top-level windows by objectName; the first match wins, and the result is
// null when none matches.
QWindow* findWindow(const QString& label)
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->objectName() == label)
            return window;
    }
    return nullptr;
}

void show_main_window()
{
    QWindow* window = findWindow(QString::fromLatin1(kMainWindowLabel));
    if (!window)
        return;
    // Only the minimized bit is cleared, so a window that was maximized comes back maximized.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace parlino::host
