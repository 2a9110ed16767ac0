#pragma once

// Whether the published microphone should be on, and how loud each remote person plays. Pure,
// so every combination is checked in one table.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::actions::session {

struct MicrophoneInputs
{
    bool deafened = false;
    bool manualMute = false;
    bool serverMuted = false;
    bool pushToTalkMode = false;
    bool pushToTalkPressed = false;
};

// Off while deafened, muted by hand or server-muted; else in push-to-talk exactly while the key
// is down, in open mic always.
constexpr bool microphoneEnabled(const MicrophoneInputs& in)
{
    if (in.deafened || in.manualMute || in.serverMuted)
        return false;
    return !in.pushToTalkMode || in.pushToTalkPressed;
}

// 0 to 2 for one remote person: 0 when locally muted in the room's server, else their saved
// volume there over 100 (100 when none). Outside a server (a conversation) always 1.
double remoteVolume(const std::optional<QString>& serverId, const QString& userId,
                    const QHash<QString, QStringList>& localMutedByServer,
                    const QHash<QString, QHash<QString, int>>& volumesByServer);

} // namespace parlino::actions::session
