#pragma once

#include "core/Core.h"

#include <optional>

// Checks shared by the modules; each gives the error answer, or nothing when the check passes.
namespace ls::guards {

// Non-members get the same answer as for a missing server, so membership does not leak.
inline std::optional<Reply> member(const Core& core, const QString& serverId, const QString& userId)
{
    if (!core.server(serverId) || !core.member(serverId, userId))
        return errors::serverNotFound();
    return std::nullopt;
}

inline std::optional<Reply> permission(const Core& core, const QString& serverId,
                                       const QString& userId, const QString& name)
{
    if (auto error = member(core, serverId, userId))
        return error;
    if (!core.hasServerPermission(serverId, userId, name))
        return errors::forbidden(name);
    return std::nullopt;
}

// A channel of a server the user can see; hidden channels look missing.
inline std::optional<Reply> channel(const Core& core, const QString& channelId,
                                    const QString& userId, const QString& serverId = {})
{
    const QJsonObject* c = core.channel(channelId);
    if (!c || (!serverId.isEmpty() && c->value("serverId").toString() != serverId))
        return errors::channelNotFound();
    if (!core.hasChannelPermission(channelId, userId, "ViewChannel"))
        return errors::channelNotFound();
    return std::nullopt;
}

inline std::optional<Reply> channelPermission(const Core& core, const QString& channelId,
                                              const QString& userId, const QString& name)
{
    if (auto error = channel(core, channelId, userId))
        return error;
    if (!core.hasChannelPermission(channelId, userId, name))
        return errors::forbidden(name);
    return std::nullopt;
}

inline std::optional<Reply> conversationMember(const Core& core, const QString& conversationId,
                                               const QString& userId)
{
    const QJsonObject* c = core.conversation(conversationId);
    if (!c || !c->value("memberIds").toArray().contains(userId))
        return errors::conversationNotFound();
    return std::nullopt;
}

} // namespace ls::guards
