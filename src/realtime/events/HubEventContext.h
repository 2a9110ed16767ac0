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
class ReadStateStore;
class ServerStore;
} // namespace parlino::state

namespace parlino::realtime {

class EventReads;
class EventTimers;
class NotificationBridge;
class NotificationStore;
class TypingStore;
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
    NotificationStore& notifications;
    TypingStore& typing;
    EventReads& reads;
    EventTimers& timers;
    // Absent until the voice service is attached; voice events then change nothing.
    VoiceEventSink* voice = nullptr;
    // Absent: no operating-system notifications.
    NotificationBridge* systemNotifications = nullptr;
    // Hub group leaves (the hub client's leaveChannel and leaveServer).
    std::function<void(const QString& channelId)> leaveChannel;
    std::function<void(const QString& serverId)> leaveServer;
    std::function<void(ToastKind kind, const QString& text)> showToast;
};

} // namespace parlino::realtime
