#include "core/Core.h"
#include "rest/Modules.h"
#include "rest/Router.h"

namespace ls {

namespace {
constexpr int kListMax = 100;

QJsonObject wire(QJsonObject n)
{
    n.remove("userId");
    n.remove("seq");
    return n;
}

Reply markRead(Core& core, const Request& r)
{
    const QJsonValue ids = r.body.value("notificationIds");
    const QJsonValue channelId = r.body.value("channelId");
    const QJsonValue conversationId = r.body.value("conversationId");
    const QJsonValue all = r.body.value("markAll");
    const int forms = int(ids.isArray()) + int(channelId.isString()) +
                      int(conversationId.isString()) + int(all.toBool());
    if (forms != 1)
        return errors::badField(
            "notificationIds", "give one of notificationIds, channelId, conversationId or markAll");
    QSet<QString> wanted;
    for (const QJsonValue& id : ids.toArray()) {
        if (!id.isString())
            return errors::badField("notificationIds", "must be an array of strings");
        wanted.insert(id.toString());
    }
    const QString now = core.clock.nowIso();
    int marked = 0;
    for (auto it = core.store.notifications.begin(); it != core.store.notifications.end(); ++it) {
        QJsonObject& n = it.value();
        if (n.value("userId").toString() != r.userId || n.value("isRead").toBool())
            continue;
        const bool hit = all.toBool() || wanted.contains(n.value("id").toString()) ||
                         (channelId.isString() && n.value("channelId") == channelId) ||
                         (conversationId.isString() && n.value("conversationId") == conversationId);
        if (hit) {
            n.insert("isRead", true);
            n.insert("readAt", now);
            ++marked;
        }
    }
    const QJsonObject counts = core.notificationCounts(r.userId);
    if (marked > 0)
        core.toUser(r.userId, "NotificationCountsUpdated", counts);
    QJsonObject out = counts;
    out.insert("markedCount", marked);
    return Reply::json(out);
}
} // namespace

void registerNotificationRoutes(Router& api, Core& core)
{
    api.add("GET", "/notifications", [&core](Request& r) {
        auto rows = Store::select(core.store.notifications, [&](const QJsonObject& n) {
            return n.value("userId").toString() == r.userId;
        });
        std::reverse(rows.begin(), rows.end());
        QJsonArray out;
        for (const QJsonObject& n : rows) {
            if (out.size() == kListMax)
                break;
            out.append(wire(n));
        }
        return Reply::json(out);
    });
    api.add("GET", "/notifications/unread-count", [&core](Request& r) {
        return Reply::json(
            QJsonObject{{"unreadCount", core.notificationCounts(r.userId).value("unreadCount")}});
    });
    api.add("GET", "/notifications/channel-tag-counts", [&core](Request& r) {
        return Reply::json(QJsonObject{
            {"channelTagCounts", core.notificationCounts(r.userId).value("channelTagCounts")}});
    });
    api.add("POST", "/notifications/read", [&core](Request& r) { return markRead(core, r); });
}

} // namespace ls
