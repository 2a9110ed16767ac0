#pragma once

// The two stored voice records and how they are read: the room to rejoin after an interface
// restart (session storage) and the leave requests still owed to the service (local storage).
// Both carry the user they belong to, so nothing is resumed or sent for someone else.

#include "state/VoiceStore.h"

#include <QList>
#include <QString>
#include <optional>

namespace parlino::actions::session {

QString scopeName(state::VoiceScope scope);
std::optional<state::VoiceScope> scopeFromName(const QString& name);

struct VoiceResumeRecord
{
    state::VoiceScope scope = state::VoiceScope::Channel;
    QString roomId;
    std::optional<QString> serverId;
    QString userId;

    friend bool operator==(const VoiceResumeRecord&, const VoiceResumeRecord&) = default;
};

// Nothing for unreadable JSON, an unknown scope, or a blank room or user; a serverId that is not
// a non-blank string reads as none.
std::optional<VoiceResumeRecord> readResumeRecord(const QString& text);
QString writeResumeRecord(const VoiceResumeRecord& record);

struct PendingLeave
{
    state::VoiceScope scope = state::VoiceScope::Channel;
    QString roomId;
    QString userId;

    friend bool operator==(const PendingLeave&, const PendingLeave&) = default;
};

// Only well-formed entries are kept (other fields dropped); an entry without its user is
// dropped; anything unreadable is an empty queue.
QList<PendingLeave> readPendingLeaves(const QString& text);
QString writePendingLeaves(const QList<PendingLeave>& queue);
// Drops any entry for the same room and user and appends this one.
QList<PendingLeave> queueLeave(QList<PendingLeave> queue, const PendingLeave& leave);

} // namespace parlino::actions::session
