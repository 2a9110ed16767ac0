#include "core/Core.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

#include <QRegularExpression>

namespace ls {

namespace {
constexpr int kContentMax = 4000;
constexpr int kReportReasonMax = 500;
constexpr int kMaxAttachments = 5;
// Longer than any useful search.
constexpr int kSearchQueryMax = 1000;

std::optional<Reply> messageIn(const Core& core, const QString& channelId, const QString& messageId)
{
    const QJsonObject* m = core.message(messageId);
    if (!m || m->value("channelId").toString() != channelId)
        return errors::messageNotFound();
    return std::nullopt;
}

QString serverOf(const Core& core, const QString& channelId)
{
    return core.channel(channelId)->value("serverId").toString();
}

std::optional<Reply> canSend(const Core& core, const QString& channelId, const QString& userId)
{
    if (auto e = guards::channelPermission(core, channelId, userId, "SendMessages"))
        return e;
    if (core.channel(channelId)->value("type").toString() != "text")
        return Reply::error(400, "messages.request_invalid", "The message request is invalid.");
    const QJsonObject* m = core.member(serverOf(core, channelId), userId);
    if (m->value("isTextMuted").toBool() || core.isTimedOut(*m)) {
        return Reply::error(403, "messages.send_blocked",
                            "Your ability to send messages is restricted.",
                            QJsonObject{{"timedOutUntil", m->value("timedOutUntil")}});
    }
    return std::nullopt;
}

void messageChanged(Core& core, const QJsonObject& row, const QString& event)
{
    core.toChannelViewers(row.value("channelId").toString(), event,
                          [&](const QString& viewer) { return core.messageJson(row, viewer); });
}

Reply send(Core& core, Request& r)
{
    const QString channelId = r.param("channelId");
    if (auto e = canSend(core, channelId, r.userId))
        return *e;
    const QJsonValue contentValue = r.body.value("content");
    if (!contentValue.isUndefined() && !contentValue.isNull() && !contentValue.isString())
        return Reply::error(400, "messages.content_invalid", "The message content is invalid.");
    BodyReader in(r.body);
    const auto replyTo = in.optionalText("replyToMessageId", 64);
    const QJsonArray attachments = in.objectList("attachments", false);
    if (in.failed())
        return in.error();
    const QString content = contentValue.toString().trimmed();
    if (auto e = messages::checkContent(content, !attachments.isEmpty()))
        return *e;
    if (replyTo && !replyTo->isEmpty()) {
        const QJsonObject* target = core.message(*replyTo);
        if (!target || target->value("channelId").toString() != channelId)
            return Reply::error(404, "messages.reply_target_not_found",
                                "The message you are replying to could not be found.");
    }
    if (attachments.size() > kMaxAttachments)
        return Reply::error(400, "messages.attachment_limit_exceeded",
                            "The attachment limit has been exceeded.",
                            QJsonObject{{"max", kMaxAttachments}});
    QSet<QString> keys;
    for (const QJsonValue& value : attachments) {
        const QJsonObject a = value.toObject();
        const QString key = a.value("objectKey").toString();
        const QString fileName = a.value("fileName").toString().trimmed();
        if (key.isEmpty())
            return Reply::error(400, "messages.attachment_upload_invalid",
                                "The attachment upload session is invalid.");
        if (fileName.isEmpty() || fileName.size() > 255)
            return Reply::error(400, "messages.attachment_file_name_invalid",
                                "The file name is invalid.");
        if (keys.contains(key))
            return Reply::error(400, "messages.attachment_duplicate",
                                "The same file cannot be attached more than once.");
        keys.insert(key);
        const QJsonObject upload = core.store.uploads.value(key);
        if (upload.value("ownerId").toString() != r.userId ||
            upload.value("purpose").toString() != "attachment" ||
            upload.value("scopeId").toString() != channelId || !upload.value("stored").toBool() ||
            upload.value("claimed").toBool())
            return Reply::error(400, "messages.attachment_upload_invalid",
                                "The attachment upload session is invalid.");
    }
    QJsonArray stored;
    for (const QJsonValue& value : attachments) {
        const QJsonObject a = value.toObject();
        const QString key = a.value("objectKey").toString();
        QJsonObject& upload = core.store.uploads[key];
        upload.insert("claimed", true);
        stored.append(QJsonObject{{"id", core.store.newId()},
                                  {"objectKey", key},
                                  {"fileName", a.value("fileName").toString().trimmed()},
                                  {"sizeBytes", upload.value("size")},
                                  {"contentType", upload.value("contentType")}});
    }
    const QJsonObject row =
        messages::post(core, channelId, r.userId, content, replyTo.value_or(QString()), stored,
                       messages::linkPreviewFrom(r.body, content, core.origin()));
    return Reply::json(core.messageJson(row, r.userId), 201);
}

Reply edit(Core& core, Request& r)
{
    const QString channelId = r.param("channelId");
    if (auto e = guards::channel(core, channelId, r.userId))
        return *e;
    if (auto e = messageIn(core, channelId, r.param("messageId")))
        return *e;
    QJsonObject& row = core.store.messages[r.param("messageId")];
    if (row.value("authorId").toString() != r.userId || row.value("isDeleted").toBool())
        return Reply::error(403, "messages.operation_forbidden",
                            "You do not have permission for this action.");
    const QJsonValue contentValue = r.body.value("content");
    if (!contentValue.isString())
        return Reply::error(400, "messages.content_invalid", "The message content is invalid.");
    const QString content = contentValue.toString().trimmed();
    if (auto e = messages::checkContent(content, !row.value("attachments").toArray().isEmpty()))
        return *e;
    row.insert("content", content);
    row.insert("editedAt", core.clock.nowIso());
    const QJsonValue preview = messages::linkPreviewFrom(r.body, content, core.origin());
    if (preview.isObject())
        row.insert("linkPreview", preview);
    else
        row.remove("linkPreview");
    messageChanged(core, row, "MessageUpdated");
    return Reply::json(core.messageJson(row, r.userId));
}

Reply remove(Core& core, Request& r)
{
    const QString channelId = r.param("channelId");
    if (auto e = guards::channel(core, channelId, r.userId))
        return *e;
    if (auto e = messageIn(core, channelId, r.param("messageId")))
        return *e;
    QJsonObject& row = core.store.messages[r.param("messageId")];
    if (row.value("authorId").toString() != r.userId &&
        !core.hasChannelPermission(channelId, r.userId, "ManageMessages"))
        return errors::forbidden("ManageMessages");
    if (row.value("isDeleted").toBool())
        return Reply::none();
    row.insert("isDeleted", true);
    row.insert("content", QString());
    row.insert("reactions", QJsonArray());
    row.remove("pinnedAt");
    core.toChannelViewers(channelId, "MessageDeleted", [&](const QString&) {
        return QJsonObject{{"messageId", row.value("id")}, {"channelId", channelId}};
    });
    return Reply::none();
}

Reply setPin(Core& core, Request& r, bool pinned)
{
    const QString channelId = r.param("channelId");
    if (auto e = guards::channelPermission(core, channelId, r.userId, "ManageMessages"))
        return *e;
    if (auto e = messageIn(core, channelId, r.param("messageId")))
        return *e;
    QJsonObject& row = core.store.messages[r.param("messageId")];
    if (row.value("isDeleted").toBool())
        return errors::messageNotFound();
    if (pinned && !row.contains("pinnedAt"))
        row.insert("pinnedAt", core.clock.nowIso());
    if (!pinned)
        row.remove("pinnedAt");
    messageChanged(core, row, "MessageUpdated");
    return Reply::json(core.messageJson(row, r.userId));
}

Reply context(const Core& core, const Request& r)
{
    const QString channelId = r.param("channelId");
    if (auto e = guards::channelPermission(core, channelId, r.userId, "ReadMessageHistory"))
        return *e;
    if (auto e = messageIn(core, channelId, r.param("messageId")))
        return *e;
    auto count = [&](const QString& name, int& out) {
        if (!r.query.hasQueryItem(name))
            return true;
        bool ok = false;
        out = r.query.queryItemValue(name).toInt(&ok);
        return ok && out >= 0 && out <= 100;
    };
    int before = 25;
    int after = 25;
    if (!count("before", before) || !count("after", after))
        return errors::badField("before", "counts must be whole numbers from 0 to 100");
    const auto rows = Store::select(core.store.messages, [&](const QJsonObject& m) {
        return m.value("channelId").toString() == channelId;
    });
    qsizetype index = 0;
    while (rows[size_t(index)].value("id").toString() != r.param("messageId"))
        ++index;
    const qsizetype first = std::max<qsizetype>(0, index - before);
    const qsizetype last = std::min<qsizetype>(qsizetype(rows.size()) - 1, index + after);
    QJsonArray out;
    for (qsizetype i = first; i <= last; ++i)
        out.append(core.messageJson(rows[size_t(i)], r.userId));
    return Reply::json(QJsonObject{
        {"messages", out}, {"hasOlder", first > 0}, {"messageId", r.param("messageId")}});
}

Reply search(const Core& core, const Request& r)
{
    const QString channelId = r.param("channelId");
    if (auto e = guards::channelPermission(core, channelId, r.userId, "ReadMessageHistory"))
        return *e;
    const QString raw = r.query.queryItemValue("q", QUrl::FullyDecoded);
    if (raw.size() > kSearchQueryMax)
        return Reply::error(400, "messages.request_invalid", "The search query is too long.",
                            QJsonObject{{"field", "q"}, {"maxLength", kSearchQueryMax}});
    const QString q = raw.trimmed();
    if (q.size() < 2)
        return Reply::error(400, "messages.search_query_too_short", "Enter a longer search query.");
    int limit = 25;
    if (r.query.hasQueryItem("limit")) {
        bool ok = false;
        limit = r.query.queryItemValue("limit").toInt(&ok);
        if (!ok || limit < 1 || limit > 100)
            return errors::badField("limit", "must be a whole number from 1 to 100");
    }
    const QString authorId = r.query.queryItemValue("authorId");
    qint64 beforeSeq = std::numeric_limits<qint64>::max();
    if (r.query.hasQueryItem("beforeMessageId")) {
        const QJsonObject* cursor = core.message(r.query.queryItemValue("beforeMessageId"));
        if (!cursor || cursor->value("channelId").toString() != channelId)
            return errors::messageNotFound();
        beforeSeq = cursor->value("seq").toInteger();
    }
    auto rows = Store::select(core.store.messages, [&](const QJsonObject& m) {
        return m.value("channelId").toString() == channelId && !m.value("isDeleted").toBool() &&
               m.value("seq").toInteger() < beforeSeq &&
               (authorId.isEmpty() || m.value("authorId").toString() == authorId) &&
               m.value("content").toString().contains(q, Qt::CaseInsensitive);
    });
    std::reverse(rows.begin(), rows.end());
    QJsonArray out;
    for (const QJsonObject& m : rows) {
        if (out.size() == limit)
            break;
        out.append(core.messageJson(m, r.userId));
    }
    const bool more = qsizetype(rows.size()) > limit;
    return Reply::json(QJsonObject{
        {"messages", out},
        {"beforeMessageId", more ? rows[size_t(limit - 1)].value("id") : QJsonValue()}});
}

Reply updateReadState(Core& core, const Request& r)
{
    const QString channelId = r.param("channelId");
    if (auto e = guards::channel(core, channelId, r.userId))
        return *e;
    const QJsonValue id = r.body.value("lastReadMessageId");
    if (!id.isString())
        return errors::badField("lastReadMessageId", "required");
    if (auto e = messageIn(core, channelId, id.toString()))
        return *e;
    const QString key = Store::key(channelId, r.userId);
    const QJsonObject current = core.store.readStates.value(key);
    const QJsonObject* previous = core.message(current.value("lastReadMessageId").toString());
    const qint64 newSeq = core.message(id.toString())->value("seq").toInteger();
    // Reading position only moves forward; an older mark arriving late changes nothing.
    if (!previous || previous->value("seq").toInteger() < newSeq) {
        core.store.readStates.insert(key, QJsonObject{{"channelId", channelId},
                                                      {"userId", r.userId},
                                                      {"lastReadMessageId", id},
                                                      {"lastReadAt", core.clock.nowIso()},
                                                      {"seq", double(core.store.nextSeq())}});
    }
    return Reply::json(core.readStateJson(channelId, r.userId));
}
} // namespace

void registerMessageRoutes(Router& api, Core& core)
{
    const QString message = "/channels/{channelId}/messages/{messageId}";
    api.add("GET", "/channels/{channelId}/messages", [&core](Request& r) {
        if (auto e = guards::channelPermission(core, r.param("channelId"), r.userId,
                                               "ReadMessageHistory"))
            return *e;
        return messages::page(core, r, "channelId", r.param("channelId"));
    });
    api.add("GET", message + "/context", [&core](Request& r) { return context(core, r); });
    api.add("POST", "/channels/{channelId}/messages/attachments/upload-session",
            [&core](Request& r) {
                if (auto e = canSend(core, r.param("channelId"), r.userId))
                    return *e;
                return uploads::createSession(core, r, "attachment", r.param("channelId"), false);
            });
    api.add("GET", message + "/attachments/{attachmentId}/access-url", [&core](Request& r) {
        const QString channelId = r.param("channelId");
        if (auto e = guards::channelPermission(core, channelId, r.userId, "ReadMessageHistory"))
            return *e;
        if (auto e = messageIn(core, channelId, r.param("messageId")))
            return *e;
        for (const QJsonValue& a :
             core.message(r.param("messageId"))->value("attachments").toArray()) {
            if (a.toObject().value("id").toString() == r.param("attachmentId"))
                return Reply::json(QJsonObject{
                    {"url", core.attachmentUrl(a.toObject().value("objectKey").toString())}});
        }
        return errors::notFound("messages.attachment_not_found", "Attachment not found.");
    });
    api.add("POST", "/channels/{channelId}/messages",
            [&core](Request& r) { return send(core, r); });
    api.add("PATCH", message, [&core](Request& r) { return edit(core, r); });
    api.add("DELETE", message, [&core](Request& r) { return remove(core, r); });
    api.add("POST", message + "/report", [&core](Request& r) {
        const QString channelId = r.param("channelId");
        if (auto e = guards::channel(core, channelId, r.userId))
            return *e;
        if (auto e = messageIn(core, channelId, r.param("messageId")))
            return *e;
        return messages::report(core, *core.message(r.param("messageId")), r);
    });
    api.add("PUT", "/channels/{channelId}/read-state",
            [&core](Request& r) { return updateReadState(core, r); });
    api.add("GET", "/channels/{channelId}/pins", [&core](Request& r) {
        const QString channelId = r.param("channelId");
        if (auto e = guards::channelPermission(core, channelId, r.userId, "ReadMessageHistory"))
            return *e;
        auto rows = Store::select(core.store.messages, [&](const QJsonObject& m) {
            return m.value("channelId").toString() == channelId && m.contains("pinnedAt");
        });
        std::sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("pinnedAt").toString() > b.value("pinnedAt").toString();
        });
        QJsonArray out;
        for (const QJsonObject& m : rows)
            out.append(core.messageJson(m, r.userId));
        return Reply::json(out);
    });
    api.add("PUT", message + "/pin", [&core](Request& r) { return setPin(core, r, true); });
    api.add("DELETE", message + "/pin", [&core](Request& r) { return setPin(core, r, false); });
    api.add("GET", "/channels/{channelId}/messages/search",
            [&core](Request& r) { return search(core, r); });
}

namespace messages {

Reply report(Core& core, const QJsonObject& message, const Request& r)
{
    if (message.value("authorId").toString() == r.userId)
        return Reply::error(400, "messages.self_report_forbidden",
                            "You cannot report your own message.");
    const QJsonValue reason = r.body.value("reason");
    if (!reason.isUndefined() && !reason.isNull() && !reason.isString())
        return errors::badField("reason", "must be a string");
    if (reason.toString().trimmed().size() > kReportReasonMax)
        return Reply::error(400, "messages.report_reason_too_long",
                            "The report reason must be 500 characters or fewer.");
    const QString key = Store::key(r.userId, message.value("id").toString());
    if (core.store.reports.contains(key))
        return Reply::error(409, "messages.report_already_exists",
                            "You have already reported this message.");
    core.store.reports.insert(key, QJsonObject{{"reporterId", r.userId},
                                               {"messageId", message.value("id")},
                                               {"reason", reason.toString().trimmed()},
                                               {"createdAt", core.clock.nowIso()},
                                               {"seq", double(core.store.nextSeq())}});
    return Reply::none();
}

std::optional<Reply> checkContent(const QString& content, bool hasAttachments)
{
    if (content.size() > kContentMax)
        return Reply::error(400, "messages.content_invalid", "The message content is invalid.",
                            QJsonObject{{"maxLength", kContentMax}});
    if (content.isEmpty() && !hasAttachments)
        return Reply::error(400, "messages.content_required",
                            "A message needs content or at least one attachment.");
    return std::nullopt;
}

Reply page(const Core& core, const Request& r, const QString& field, const QString& roomId)
{
    int limit = 50;
    if (r.query.hasQueryItem("limit")) {
        bool ok = false;
        limit = r.query.queryItemValue("limit").toInt(&ok);
        if (!ok || limit < 1 || limit > 100)
            return errors::badField("limit", "must be a whole number from 1 to 100");
    }
    qint64 beforeSeq = std::numeric_limits<qint64>::max();
    if (r.query.hasQueryItem("before")) {
        const QJsonObject* cursor = core.message(r.query.queryItemValue("before"));
        if (!cursor || cursor->value(field).toString() != roomId)
            return errors::messageNotFound();
        beforeSeq = cursor->value("seq").toInteger();
    }
    const auto rows = Store::select(core.store.messages, [&](const QJsonObject& m) {
        return m.value(field).toString() == roomId && m.value("seq").toInteger() < beforeSeq;
    });
    const qsizetype first = std::max<qsizetype>(0, qsizetype(rows.size()) - limit);
    QJsonArray out;
    for (qsizetype i = first; i < qsizetype(rows.size()); ++i)
        out.append(core.messageJson(rows[size_t(i)], r.userId));
    return Reply::json(
        QJsonObject{{"messages", out},
                    {"hasMore", first > 0},
                    {"oldestId", rows.empty() ? QJsonValue() : rows[size_t(first)].value("id")}});
}

QJsonObject post(Core& core, const QString& channelId, const QString& authorId,
                 const QString& content, const QString& replyToId, const QJsonArray& attachments,
                 const QJsonValue& linkPreview)
{
    const QString id = core.store.newId();
    const QString serverId = core.channel(channelId)->value("serverId").toString();
    QJsonObject row{{"id", id},
                    {"channelId", channelId},
                    {"authorId", authorId},
                    {"content", content},
                    {"createdAt", core.clock.nowIso()},
                    {"isDeleted", false},
                    {"attachments", attachments},
                    {"reactions", QJsonArray()},
                    {"seq", double(core.store.nextSeq())}};
    if (!replyToId.isEmpty())
        row.insert("replyToId", replyToId);
    if (linkPreview.isObject())
        row.insert("linkPreview", linkPreview);
    core.store.messages.insert(id, row);
    messageChanged(core, row, "NewMessage");

    const QJsonObject* s = core.server(serverId);
    const QJsonObject* c = core.channel(channelId);
    QJsonObject base{{"serverId", serverId},     {"serverName", s->value("name")},
                     {"channelId", channelId},   {"channelName", c->value("name")},
                     {"messageId", id},          {"actorId", authorId},
                     {"body", content.left(180)}};
    QSet<QString> notified{authorId};
    auto tell = [&](const QString& userId, const QString& type) {
        const QJsonObject* m = core.member(serverId, userId);
        if (notified.contains(userId) || !m || !m->value("mentionsEnabled").toBool(true) ||
            !core.hasChannelPermission(channelId, userId, "ViewChannel"))
            return;
        notified.insert(userId);
        QJsonObject n = base;
        n.insert("type", type);
        core.notify(userId, n);
    };
    static const QRegularExpression kUserMention("<@([0-9A-Za-z-]+)>");
    static const QRegularExpression kRoleMention("<@&([0-9A-Za-z-]+)>");
    for (const auto& match : kUserMention.globalMatch(content))
        tell(match.captured(1), "user_tagged");
    for (const auto& match : kRoleMention.globalMatch(content)) {
        const QJsonObject role = core.store.roles.value(match.captured(1));
        if (role.value("serverId").toString() != serverId)
            continue;
        for (const QJsonObject& m : core.membersOf(serverId)) {
            if (role.value("isSystemDefault").toBool() ||
                m.value("roleIds").toArray().contains(role.value("id")))
                tell(m.value("userId").toString(), "role_tagged");
        }
    }
    if (const QJsonObject* target = core.message(replyToId))
        tell(target->value("authorId").toString(), "reply_received");
    return row;
}

} // namespace messages

} // namespace ls
