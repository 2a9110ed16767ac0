/*
 * Converts voice resume records and queued leave requests to and from compact JSON text, and maps
 * voice scopes to and from their names. Reading is lenient: text that is not the expected JSON
 * shape gives no record or an empty queue. Each queue entry lacking a known scope, a room id or a
 * user id is dropped on its own. queueLeave keeps a single copy of each leave and moves a repeat
 * to the end.
 */
#include "actions/voice/VoiceRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace parlino::actions::session {

namespace {

std::optional<QString> nonBlank(const QJsonValue& value)
{
    // Non-strings and whitespace-only strings give nullopt; any other string is returned
    // untrimmed.
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString scopeName(state::VoiceScope scope)
{
    // Any scope other than Channel is written as conversation.
    return scope == state::VoiceScope::Channel ? QStringLiteral("channel")
                                               : QStringLiteral("conversation");
}

std::optional<state::VoiceScope> scopeFromName(const QString& name)
{
    if (name == QLatin1String("channel"))
        return state::VoiceScope::Channel;
    if (name == QLatin1String("conversation"))
        return state::VoiceScope::Conversation;
    return std::nullopt;
}

std::optional<VoiceResumeRecord> readResumeRecord(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue scopeValue = o.value(QLatin1String("scope"));
    // An unknown scope name or a non-string scope makes the whole record unreadable.
    const auto scope = scopeValue.isString() ? scopeFromName(scopeValue.toString()) : std::nullopt;
    const auto roomId = nonBlank(o.value(QLatin1String("roomId")));
    const auto userId = nonBlank(o.value(QLatin1String("userId")));
    if (!scope || !roomId || !userId)
        return std::nullopt;
    // serverId is optional, so a record whose serverId is missing, null or blank still reads, with
    // no server.
    return VoiceResumeRecord{*scope, *roomId, nonBlank(o.value(QLatin1String("serverId"))),
                             *userId};
}

QString writeResumeRecord(const VoiceResumeRecord& record)
{
    // A missing serverId is written as JSON null, which nonBlank reads back as nullopt.
    const QJsonObject o{{QStringLiteral("scope"), scopeName(record.scope)},
                        {QStringLiteral("roomId"), record.roomId},
                        {QStringLiteral("serverId"), record.serverId
                                                         ? QJsonValue(*record.serverId)
                                                         : QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("userId"), record.userId}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QList<PendingLeave> readPendingLeaves(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return {};
    QList<PendingLeave> queue;
    for (const QJsonValue& entry : doc.array()) {
        // An entry that is not an object becomes an empty object and is dropped by the check
        // below.
        const QJsonObject o = entry.toObject();
        const QJsonValue scopeValue = o.value(QLatin1String("scope"));
        const auto scope =
            scopeValue.isString() ? scopeFromName(scopeValue.toString()) : std::nullopt;
        const auto roomId = nonBlank(o.value(QLatin1String("roomId")));
        const auto userId = nonBlank(o.value(QLatin1String("userId")));
        if (scope && roomId && userId)
            queue.append({*scope, *roomId, *userId});
    }
    return queue;
}

QString writePendingLeaves(const QList<PendingLeave>& queue)
{
    QJsonArray entries;
    for (const PendingLeave& leave : queue)
        entries.append(QJsonObject{{QStringLiteral("scope"), scopeName(leave.scope)},
                                   {QStringLiteral("roomId"), leave.roomId},
                                   {QStringLiteral("userId"), leave.userId}});
    return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

QList<PendingLeave> queueLeave(QList<PendingLeave> queue, const PendingLeave& leave)
{
    // Any equal entry is removed before appending, so a repeated leave moves to the end rather
    // than appearing twice.
    queue.removeIf([&](const PendingLeave& p) { return p == leave; });
    queue.append(leave);
    return queue;
}

} // namespace parlino::actions::session
