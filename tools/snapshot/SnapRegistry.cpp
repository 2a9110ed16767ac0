#include "SnapRegistry.h"

#include "AuthSnaps.h"
#include "ConversationSnaps.h"
#include "LinkSnaps.h"
#include "MemberListSnaps.h"
#include "MemberSnaps.h"
#include "MentionSnaps.h"
#include "NotificationSnaps.h"
#include "ReactionSnaps.h"
#include "SearchSnaps.h"
#include "ShellSnaps.h"
#include "SocialSnaps.h"
#include "TimelineSnaps.h"
#include "WorkspaceSnaps.h"
#include "host/MainWindow.h"

namespace parlino::snapshot {

SnapRegistry& SnapRegistry::instance()
{
    static SnapRegistry registry;
    return registry;
}

SnapRegistry::SnapRegistry()
{
    add(QStringLiteral("root"), QStringLiteral("the main window's root view"),
        [](QQmlEngine& engine, AppContext&) -> std::unique_ptr<QQuickWindow> {
            auto window = std::make_unique<host::MainWindow>();
            if (!window->loadRoot(engine))
                return nullptr;
            return window;
        });
    registerShellSnaps(*this);
    registerAuthSnaps(*this);
    registerWorkspaceSnaps(*this);
    registerNotificationSnaps(*this);
    registerTimelineSnaps(*this);
    registerMentionSnaps(*this);
    registerReactionSnaps(*this);
    registerSearchSnaps(*this);
    registerSocialSnaps(*this);
    registerConversationSnaps(*this);
    registerLinkSnaps(*this);
    registerMemberListSnaps(*this);
    registerMemberSnaps(*this);
}

void SnapRegistry::add(const QString& name, const QString& description, Factory factory)
{
    m_entries[name] = Entry{description, std::move(factory)};
}

const SnapRegistry::Factory* SnapRegistry::find(const QString& name) const
{
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second.factory;
}

QStringList SnapRegistry::names() const
{
    QStringList names;
    for (const auto& [name, entry] : m_entries)
        names << name;
    return names;
}

QString SnapRegistry::description(const QString& name) const
{
    auto it = m_entries.find(name);
    return it == m_entries.end() ? QString() : it->second.description;
}

} // namespace parlino::snapshot
