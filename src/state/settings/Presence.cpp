/*
 * Validates the four presence values and maps a status to what is stored, shown and published,
 * along with its label key and colour. Unknown values read as offline everywhere except the stored
 * preference, which falls back to online.
 */
#include "state/settings/Presence.h"

#include "state/storage/LocalStorage.h"
#include "state/storage/StorageKeys.h"

namespace parlino::state {

bool isPresence(QStringView value)
{
    // Exact, case-sensitive comparison, so "Online" is not a presence value.
    return value == kPresenceOnline || value == kPresenceIdle || value == kPresenceDnd ||
           value == kPresenceOffline;
}

QString readPresencePreference(const LocalStorage& storage)
{
    const auto stored = storage.getItem(storage_keys::kPresencePreference);
    if (stored && isPresence(*stored))
        return *stored;
    return kPresenceOnline.toString();
}

QString normalizePresence(const QString& status)
{
    return isPresence(status) ? status : kPresenceOffline.toString();
}

QString effectivePresence(const QString& preference, const QString& connectionStatus)
{
    // Only these two connection states force offline; any other state publishes the preference
    // unchanged.
    if (connectionStatus == u"disconnected" || connectionStatus == u"error")
        return kPresenceOffline.toString();
    return preference;
}

QString presenceLabelKey(const QString& value)
{
    // An unknown value such as "away" gives "presence.offline".
    const QString shown = isPresence(value) ? value : kPresenceOffline.toString();
    return QStringLiteral("presence.") + shown;
}

QString presenceColor(const QString& value)
{
    if (value == kPresenceOnline)
        return QStringLiteral("#7bd3ff");
    if (value == kPresenceIdle)
        return QStringLiteral("#f6c760");
    if (value == kPresenceDnd)
        return QStringLiteral("#ff8f8f");
    // Every value other than the first three, unknown ones included, gets this colour.
    return QStringLiteral("#8e97ab");
}

} // namespace parlino::state
