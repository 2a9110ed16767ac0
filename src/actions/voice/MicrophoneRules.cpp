/*
 * Computes the playback factor for one remote person from the per-server local mute lists and
 * saved volume percentages.
 */
#include "actions/voice/MicrophoneRules.h"

#include <algorithm>

namespace parlino::actions::session {

double remoteVolume(const std::optional<QString>& serverId, const QString& userId,
                    const QHash<QString, QStringList>& localMutedByServer,
                    const QHash<QString, QHash<QString, int>>& volumesByServer)
{
    if (!serverId)
        return 1.0;
    if (localMutedByServer.value(*serverId).contains(userId))
        return 0.0;
    const int percent = volumesByServer.value(*serverId).value(userId, 100);
    // For example, 150 gives 1.5, 250 clamps to 2.0 and -10 clamps to 0.0.
    return std::clamp(percent, 0, 200) / 100.0;
}

} // namespace parlino::actions::session
