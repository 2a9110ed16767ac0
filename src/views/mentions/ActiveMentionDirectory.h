#pragma once

// The active server's members and roles as one MentionDirectory for every view of an interface
// (editors, message texts). It is indexed again only when asked after a change, so a burst of
// presence updates costs one rebuild, not one per view.

#include "views/mentions/MentionCodec.h"

#include <QObject>
#include <memory>
#include <optional>

namespace parlino::state {
class ServerStore;
}

namespace parlino::views {

class ViewContext;

class ActiveMentionDirectory : public QObject
{
    Q_OBJECT

public:
    explicit ActiveMentionDirectory(state::ServerStore& servers, QObject* parent = nullptr);

    // The one shared by the views of `context`, made on first use.
    static ActiveMentionDirectory& of(ViewContext& context);

    std::optional<QString> serverId() const { return m_serverId; }
    // Empty without an active server.
    std::shared_ptr<const MentionDirectory> directory();

signals:
    // Another server became active, or none is.
    void serverSwitched();
    // The members or roles of the active server changed (presence, profiles, roles).
    void updated();

private:
    void onActiveServerChanged();
    void onServerDataChanged(const QString& serverId);

    state::ServerStore& m_servers;
    std::optional<QString> m_serverId;
    std::shared_ptr<const MentionDirectory> m_directory;
};

} // namespace parlino::views
