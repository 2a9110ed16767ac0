#include "host/MainWindow.h"

#include "BuildConfig.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcWindow, "parlino.window")

namespace parlino::host {

MainWindow::MainWindow(QQmlEngine* engine, QWindow* parent)
    : QQuickView(engine, parent)
{
    setObjectName(QString::fromLatin1(kMainWindowLabel));
    setTitle(QString::fromLatin1(build::kProductName));
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(1280, 800);
    setMinimumSize(QSize(900, 600));
    setResizeMode(QQuickView::SizeRootObjectToView);
    setColor(QColor(0x0f, 0x13, 0x1a));
}

bool MainWindow::loadRoot(const QUrl& url)
{
    setSource(url);
    if (status() == QQuickView::Error) {
        for (const QQmlError& error : errors())
            qCCritical(lcWindow).noquote() << "[app] root view failed:" << error.toString();
        return false;
    }
    return true;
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
    return QQuickView::event(event);
}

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
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->requestActivate();
}

} // namespace parlino::host
