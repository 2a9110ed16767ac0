#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QWindow>

namespace parlino::host {

// The narrow host object the views may use: only the window operations they are granted.
class WindowHost : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Host)
    QML_SINGLETON
    Q_PROPERTY(bool desktopHost READ desktopHost CONSTANT)
    Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString productName READ productName CONSTANT)

public:
    explicit WindowHost(QObject* parent = nullptr);
    static WindowHost* create(QQmlEngine* engine, QJSEngine*);

    bool desktopHost() const { return true; }
    bool maximized() const;
    QString version() const;
    QString productName() const;

    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE void close();
    Q_INVOKABLE void startDragging();
    // `edges` is a combination of Qt.TopEdge, Qt.LeftEdge, Qt.RightEdge and Qt.BottomEdge. False
    // when the window is maximized, the edges make no sense, or the system cannot resize it.
    Q_INVOKABLE bool startResizing(int edges);

signals:
    void maximizedChanged();

private:
    QWindow* window() const;
    void track();
    QPointer<QWindow> m_tracked;
};

} // namespace parlino::host
