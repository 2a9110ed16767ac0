#include "views/reactions/ReactionDetailsModel.h"

#include "i18n/Dictionary.h"
#include "views/reactions/ReactionText.h"

namespace parlino::views {

namespace {
bool sameEntry(const service::ReactionSummary& a, const service::ReactionSummary& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == QLatin1String("custom"))
        return a.customEmoji && b.customEmoji && a.customEmoji->id == b.customEmoji->id;
    return a.unicodeEmoji == b.unicodeEmoji;
}
} // namespace

QString ReactionDetailsModel::title() const
{
    return m_entry ? reactionLabel(*m_entry) : QStringLiteral("Tepki detayları");
}

QString ReactionDetailsModel::subtitle() const
{
    return m_entry ? QStringLiteral("%1 tepki").arg(m_entry->count)
                   : QStringLiteral("Tepki listesi");
}

QString ReactionDetailsModel::emoji() const
{
    if (!m_entry || m_entry->kind == QLatin1String("custom"))
        return {};
    return m_entry->unicodeEmoji.value_or(QString());
}

QString ReactionDetailsModel::imageUrl() const
{
    if (!m_entry || m_entry->kind != QLatin1String("custom") || !m_entry->customEmoji)
        return {};
    return m_entry->customEmoji->imageUrl;
}

QString ReactionDetailsModel::name() const
{
    return m_entry ? reactionName(*m_entry) : QString();
}

QString ReactionDetailsModel::countText() const
{
    return m_entry ? i18n::translate(QStringLiteral("chat.reaction.count"),
                                     {{QStringLiteral("count"), m_entry->count}})
                   : QString();
}

QVariantList ReactionDetailsModel::users() const
{
    QVariantList rows;
    for (const service::ReactionDetailsEntry& listed : m_listed) {
        for (const service::ReactionUser& user : listed.users) {
            const QString shown = user.displayName.isEmpty() ? user.username : user.displayName;
            rows.append(QVariantMap{
                {QStringLiteral("userId"), user.userId},
                {QStringLiteral("displayName"), shown},
                {QStringLiteral("username"), QStringLiteral("@") + user.username},
                {QStringLiteral("avatarUrl"), user.avatarUrl.value_or(QString())},
                {QStringLiteral("initial"),
                 shown.isEmpty() ? QStringLiteral("?") : shown.left(1).toUpper()},
                {QStringLiteral("isCurrentUser"), user.isCurrentUser},
            });
        }
    }
    return rows;
}

void ReactionDetailsModel::select(const service::ReactionSummary& entry)
{
    m_entry = entry;
    m_listed.clear();
    m_error.clear();
    m_loading = false;
    m_busy = false;
    emit changed();
}

void ReactionDetailsModel::follow(const QList<service::ReactionSummary>& reactions)
{
    if (!m_entry)
        return;
    service::ReactionSummary now = *m_entry;
    now.count = 0;
    now.reactedByCurrentUser = false;
    for (const service::ReactionSummary& entry : reactions) {
        if (sameEntry(entry, *m_entry) && entry.count > 0) {
            now = entry;
            // A list that lost the custom emoji's data keeps what the selection knew.
            if (!now.customEmoji)
                now.customEmoji = m_entry->customEmoji;
        }
    }
    if (now == *m_entry)
        return;
    m_entry = now;
    emit changed();
}

void ReactionDetailsModel::forget()
{
    if (!m_entry && m_listed.isEmpty() && m_error.isEmpty() && !m_loading && !m_busy)
        return;
    m_entry.reset();
    m_listed.clear();
    m_error.clear();
    m_loading = false;
    m_busy = false;
    emit changed();
}

void ReactionDetailsModel::setCanManage(bool canManage)
{
    if (m_canManage == canManage)
        return;
    m_canManage = canManage;
    emit changed();
}

void ReactionDetailsModel::startLoading()
{
    m_loading = true;
    m_error.clear();
    emit changed();
}

void ReactionDetailsModel::setListed(QList<service::ReactionDetailsEntry> listed)
{
    m_listed = std::move(listed);
    m_loading = false;
    m_error.clear();
    emit changed();
}

void ReactionDetailsModel::setError(QString error)
{
    m_error = std::move(error);
    m_loading = false;
    emit changed();
}

void ReactionDetailsModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

} // namespace parlino::views
