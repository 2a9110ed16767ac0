#pragma once

#include <QString>
#include <QStringView>

namespace parlino::state {

class LocalStorage;

inline constexpr QStringView kPresenceOnline = u"online";
inline constexpr QStringView kPresenceIdle = u"idle";
inline constexpr QStringView kPresenceDnd = u"dnd";
inline constexpr QStringView kPresenceOffline = u"offline";

bool isPresence(QStringView value);
// The stored choice when it is one of the four, else "online" (also when nothing is stored).
QString readPresencePreference(const LocalStorage& storage);
// Another user's status as shown: one of the four stays, anything else (missing, unknown) is
// "offline".
QString normalizePresence(const QString& status);
// What the signed-in user publishes: "offline" while the realtime connection is "disconnected" or
// in "error", else the preference.
QString effectivePresence(const QString& preference, const QString& connectionStatus);

// "presence.online" ... ; anything unknown reads as offline.
QString presenceLabelKey(const QString& value);
// "#7bd3ff" (online), "#f6c760" (idle), "#ff8f8f" (dnd), "#8e97ab" (anything else).
QString presenceColor(const QString& value);

} // namespace parlino::state
