#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace parlino::views {

// The workspace's calls out to the hub and the voice room. The hub client and the voice service
// install them when they are wired into the application; a call whose link is not installed does
// nothing, so the workspace runs without realtime or voice until then.
struct WorkspaceLinks
{
    std::function<QCoro::Task<>()> startRealtime;
    std::function<void()> stopRealtime;
    std::function<void(const QString& serverId)> joinServer;
    std::function<void(const QString& serverId)> leaveServer;
    std::function<void(const QString& channelId)> joinVoiceChannel;
    std::function<QCoro::Task<>()> leaveVoiceChannel;
    // The voice channel the user is in, if any.
    std::function<std::optional<QString>()> activeVoiceChannelId;
};

// One set per process, like the hub connection and the voice room it stands for.
WorkspaceLinks& workspaceLinks();

} // namespace parlino::views
