/*
 * Takes requests from views deep in a column and, for the active server only, either opens the
 * member popout through the popout store or emits authorMenuRequested for the workspace to answer.
 * A call does nothing when the context is gone, the user id is empty or no server is active.
 */
#include "views/memberactions/MemberRequests.h"

#include "state/AppState.h"
#include "views/common/ViewContext.h"

#include <QQmlEngine>

namespace parlino::views {

MemberRequests::MemberRequests(ViewContext* context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{}

MemberRequests* MemberRequests::create(QQmlEngine* engine, QJSEngine*)
{
    return new MemberRequests(ViewContext::of(engine));
}

void MemberRequests::openAuthorPopout(const QString& userId, const QRectF& anchor)
{
    if (!m_context || userId.isEmpty())
        return;
    // No active server comes back as an empty optional, and the popout is then not opened.
    const std::optional<QString> serverId = m_context->state().servers.activeServerId();
    if (!serverId)
        return;
    m_context->state().memberPopout.openPopout(
        {*serverId, userId, anchor, state::PopoutSource::MessageAuthor});
}

void MemberRequests::openListPopout(const QString& userId, const QRectF& anchor)
{
    // Through activeServerId(), no active server shows up as an empty text, so the emptiness check
    // below covers it.
    const QString serverId = activeServerId();
    if (!m_context || userId.isEmpty() || serverId.isEmpty())
        return;
    m_context->state().memberPopout.openPopout(
        {serverId, userId, anchor, state::PopoutSource::MemberList});
}

QString MemberRequests::activeServerId() const
{
    if (!m_context)
        return {};
    return m_context->state().servers.activeServerId().value_or(QString());
}

void MemberRequests::openAuthorMenu(const QString& userId, const QString& displayName, double x,
                                    double y)
{
    if (!m_context || userId.isEmpty())
        return;
    const std::optional<QString> serverId = m_context->state().servers.activeServerId();
    if (!serverId)
        return;
    // The server id goes with the signal, so whoever answers does not have to read the active
    // server again.
    emit authorMenuRequested(*serverId, userId, displayName, x, y);
}

} // namespace parlino::views
