#include "views/conversations/ContactSummary.h"

#include "i18n/TextCompare.h"

#include <algorithm>

namespace parlino::views {

QString initialOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    // A letter outside the basic plane is two UTF-16 units.
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

ContactSummary ContactSummary::of(const state::ContactRecord& contact)
{
    ContactSummary summary;
    summary.userId = contact.userId;
    summary.username = contact.username;
    summary.displayName = contact.displayName;
    summary.avatarUrl = contact.avatarUrl.value_or(QString());
    summary.initial = initialOf(contact.displayName);
    summary.status = contact.status;
    summary.directConversationId = contact.directConversationId.value_or(QString());
    summary.friendsSince = contact.friendsSince.value_or(QString());
    summary.isFriend = contact.isFriend;
    for (const service::Server& server : contact.sharedServers) {
        summary.sharedServerIds.append(server.id);
        summary.sharedServerNames.append(server.name);
    }
    summary.sharedServerLabel = contact.sharedServerLabel;
    return summary;
}

QVariantMap ContactSummary::toMap() const
{
    return {
        {QStringLiteral("userId"), userId},
        {QStringLiteral("username"), username},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("avatarUrl"), avatarUrl},
        {QStringLiteral("initial"), initial},
        {QStringLiteral("status"), status},
        {QStringLiteral("directConversationId"), directConversationId},
        {QStringLiteral("friendsSince"), friendsSince},
        {QStringLiteral("isFriend"), isFriend},
        {QStringLiteral("sharedServerIds"), sharedServerIds},
        {QStringLiteral("sharedServerNames"), sharedServerNames},
        {QStringLiteral("sharedServerLabel"), sharedServerLabel},
    };
}

QVariantList pickerRows(QList<state::ContactRecord> contacts)
{
    std::stable_sort(contacts.begin(), contacts.end(),
                     [](const state::ContactRecord& a, const state::ContactRecord& b) {
                         return i18n::compareText(a.displayName, b.displayName) < 0;
                     });
    QVariantList rows;
    rows.reserve(contacts.size());
    for (const state::ContactRecord& contact : contacts)
        rows.append(ContactSummary::of(contact).toMap());
    return rows;
}

} // namespace parlino::views
