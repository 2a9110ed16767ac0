#pragma once

// Where views deep in a column (a message's author) ask for the member popout and the member
// menu: the popout through its store, the menu as a signal the workspace's member interactions
// answer.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace parlino::views {

class ViewContext;

class MemberRequests : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MemberRequests(ViewContext* context, QObject* parent = nullptr);
    static MemberRequests* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The popout of a message's author in the active server, anchored to `anchor` (window
    // coordinates). Nothing without an active server.
    Q_INVOKABLE void openAuthorPopout(const QString& userId, const QRectF& anchor);
    // The popout of a member row of the active server.
    Q_INVOKABLE void openListPopout(const QString& userId, const QRectF& anchor);
    // The active server's id, or an empty text.
    Q_INVOKABLE QString activeServerId() const;
    // The menu of a message's author at the pointer (window coordinates).
    Q_INVOKABLE void openAuthorMenu(const QString& userId, const QString& displayName, double x,
                                    double y);

signals:
    void authorMenuRequested(const QString& serverId, const QString& userId,
                             const QString& displayName, double x, double y);

private:
    QPointer<ViewContext> m_context;
};

} // namespace parlino::views
