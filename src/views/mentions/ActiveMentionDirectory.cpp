#include "views/mentions/ActiveMentionDirectory.h"

#include "state/AppState.h"
#include "views/common/ViewContext.h"

namespace parlino::views {

ActiveMentionDirectory::ActiveMentionDirectory(state::ServerStore& servers, QObject* parent)
    : QObject(parent)
    , m_servers(servers)
    , m_serverId(servers.activeServerId())
{
    connect(&servers, &state::ServerStore::activeServerIdChanged, this,
            &ActiveMentionDirectory::onActiveServerChanged);
    connect(&servers, &state::ServerStore::membersChanged, this,
            &ActiveMentionDirectory::onServerDataChanged);
    connect(&servers, &state::ServerStore::rolesChanged, this,
            &ActiveMentionDirectory::onServerDataChanged);
    // A presence change touches no label or colour: the next reader gets a fresh copy, and
    // nothing is drawn again for it.
    connect(&servers, &state::ServerStore::memberChanged, this, [this](const QString& serverId) {
        if (serverId == m_serverId)
            m_directory.reset();
    });
}

ActiveMentionDirectory& ActiveMentionDirectory::of(ViewContext& context)
{
    auto* shared =
        context.findChild<ActiveMentionDirectory*>(QString(), Qt::FindDirectChildrenOnly);
    if (!shared)
        shared = new ActiveMentionDirectory(context.state().servers, &context);
    return *shared;
}

std::shared_ptr<const MentionDirectory> ActiveMentionDirectory::directory()
{
    if (!m_directory) {
        m_directory = m_serverId ? std::make_shared<const MentionDirectory>(
                                       m_servers.members(*m_serverId), m_servers.roles(*m_serverId))
                                 : std::make_shared<const MentionDirectory>();
    }
    return m_directory;
}

void ActiveMentionDirectory::onActiveServerChanged()
{
    const std::optional<QString> serverId = m_servers.activeServerId();
    if (serverId == m_serverId)
        return;
    m_serverId = serverId;
    m_directory.reset();
    emit serverSwitched();
}

void ActiveMentionDirectory::onServerDataChanged(const QString& serverId)
{
    if (serverId != m_serverId)
        return;
    m_directory.reset();
    emit updated();
}

} // namespace parlino::views
