#pragma once

#include <QLatin1String>

// Every key the client keeps in local and session storage. Names are shared with earlier
// installations' data, so they never change.
namespace parlino::state::storage_keys {

// Local storage.
// The two tokens live in the OS keychain, never in the preference file; their names serve as
// the keychain entry names. LocalStorage refuses them.
inline constexpr QLatin1String kAccessToken{"accessToken"};
inline constexpr QLatin1String kRefreshToken{"refreshToken"};
// JSON of the signed-in user record.
inline constexpr QLatin1String kUser{"user"};
// The settings record: {"state": {...}, "version": 0}. Kept across sign-outs.
inline constexpr QLatin1String kSettings{"parlino-settings"};
// "online", "idle", "dnd" or "offline"; removed at sign-out.
inline constexpr QLatin1String kPresencePreference{"presencePreference"};
// JSON list of voice leaves still to be sent ({scope, roomId}).
inline constexpr QLatin1String kVoicePendingLeaves{"parlino.voice.pendingLeaves"};

// Session storage (lives as long as the process).
// JSON of the voice room to rejoin after an interface restart ({scope, roomId, serverId}).
inline constexpr QLatin1String kVoiceResume{"parlino.voice.resume"};

// Keys that hold secrets and so must never reach the preference file.
inline constexpr QLatin1String kSecretKeys[] = {kAccessToken, kRefreshToken};

} // namespace parlino::state::storage_keys
