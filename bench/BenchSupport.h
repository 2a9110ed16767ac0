#pragma once

// Pieces the Qt Quick benchmarks share: running the event loop, an origin where nothing
// listens, finding an item, and a QML frame shown in a window.

#include <QEventLoop>
#include <QHostAddress>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace parlino::bench {

// Runs the event loop until `condition` holds or `timeoutMs` passes.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// An address where nothing listens: every request fails at once instead of waiting on a name
// that does not resolve.
inline QString deadOrigin()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The QML `source` (read as `url`) filling `window`, which is shown; null with `error` set when
// it does not load.
inline QQuickItem* showFrame(QQmlEngine& engine, QQuickWindow& window, const char* source,
                             const QUrl& url, QString& error)
{
    QQmlComponent component(&engine);
    component.setData(source, url);
    auto* frame = qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext()));
    if (!frame) {
        error = component.errorString();
        return nullptr;
    }
    frame->setParent(&window);
    frame->setParentItem(window.contentItem());
    frame->setSize(window.size());
    component.completeCreate();
    window.show();
    return frame;
}

} // namespace parlino::bench
