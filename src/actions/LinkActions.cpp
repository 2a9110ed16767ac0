/*
 * Routes activated message text into app state. Web links are queued on the link-open store for
 * confirmation, and confirmed ones go to the host launcher. Mentions open a member popout on the
 * active server.
 */
#include "actions/LinkActions.h"

#include "i18n/LinkText.h"
#include "state/AppState.h"

namespace parlino::actions {

LinkActions::LinkActions(state::AppState& state)
    : m_state(state)
{}

bool LinkActions::requestExternalLink(const QString& url, const std::optional<QString>& title)
{
    if (!i18n::isWebLink(url))
        return false;
    std::optional<QString> shownTitle;
    if (title && !title->trimmed().isEmpty())
        shownTitle = title->trimmed();
    const QString host = i18n::linkHost(url);
    m_state.linkOpen.requestLinkOpen(
        {shownTitle, url, host.isEmpty() ? std::nullopt : std::optional(host)});
    return true;
}

std::optional<QString> LinkActions::openExternalLink(const QString& url)
{
    // Anything else is refused before the host is asked.
    if (!i18n::isWebLink(url))
        return host::link_texts::kNotWeb;
    return host::open_external_url(url, m_launcher);
}

bool LinkActions::openMentionPopout(const QString& userId, const QRectF& anchorRect)
{
    const std::optional<QString> serverId = m_state.servers.activeServerId();
    // An empty user id is refused as well, and false is returned.
    if (!serverId || userId.isEmpty())
        return false;
    m_state.memberPopout.openPopout(
        {*serverId, userId, anchorRect, state::PopoutSource::MessageMention});
    return true;
}

} // namespace parlino::actions
