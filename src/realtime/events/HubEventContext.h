#pragma once

// Everything the hub event handlers write to or call. The stores and services outlive the router
// that holds this.

#include <QString>
#include <functional>

namespace parlino::state {
class AuthStore;
class ConversationStore;
class FriendsStore;
class MessageStore;
class NotificationStore;
class ReadStateStore;
class RealtimeStore;
class ServerStore;
struct ClientNotification;
} // namespace parlino::state

namespace parlino::realtime {

class EventReads;
class EventTimers;
class VoiceEventSink;

enum class ToastKind { Info, Error };

struct HubEventContext
{
    state::MessageStore& messages;
    state::ServerStore& servers;
    state::ConversationStore& conversations;
    state::FriendsStore& friends;
    state::ReadStateStore& readState;
    state::AuthStore& auth;
    state::NotificationStore& notifications;
    // Typing entries live with the connection state.
    state::RealtimeStore& realtime;
    EventReads& reads;
    EventTimers& timers;
    // Absent until the voice service is attached; voice events then change nothing.
    VoiceEventSink* voice = nullptr;
    // Shows a new notification on the desktop while the window is hidden; absent: nothing shown.
    std::function<void(const state::ClientNotification&)> systemNotification;
    // Hub group leaves (the hub client's leaveChannel and leaveServer).
    std::function<void(const QString& channelId)> leaveChannel;
    std::function<void(const QString& serverId)> leaveServer;
    std::function<void(ToastKind kind, const QString& text)> showToast;
};

} // namespace parlino::realtime
