#include "views/profile/ProfileCardModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "i18n/Format.h"
#include "i18n/RelativeTime.h"
#include "state/AppState.h"
#include "state/permissions/RoleRanking.h"
#include "state/settings/Presence.h"
#include "state/settings/PresenceStore.h"
#include "views/conversations/ContactSummary.h"
#include "views/profile/ProfileText.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>

namespace parlino::views {

namespace {
const QString kHeaderDefault = QStringLiteral("#5865f2");
const QString kRoleDotDefault = QStringLiteral("#64748b");

QString t(const char* key, const QVariantMap& values = {})
{
    return i18n::translate(QString::fromLatin1(key), values);
}
} // namespace

ProfileCardModel::ProfileCardModel(QObject* parent)
    : ViewModel(parent)
    , m_note(new NoteEditor(QStringLiteral("profile.toast.noteSaveFailed"), this))
{
    connect(m_note, &NoteEditor::textChanged, this, &ProfileCardModel::counterChanged);
    connect(m_note, &NoteEditor::stateChanged, this, &ProfileCardModel::counterChanged);
}

ProfileCardModel::ProfileCardModel(ViewContext& context, QObject* parent)
    : ProfileCardModel(parent)
{
    adopt(&context);
}

void ProfileCardModel::contextReady()
{
    m_note->setServices(&actions().profiles(), &state().toasts);
    state::ServerStore& servers = state().servers;
    connect(&state().profileCard, &state::ProfileCardStore::profileChanged, this,
            &ProfileCardModel::targetChanged);
    const auto follow = [this](const QString& serverId) {
        if (m_target && m_target->serverId == serverId)
            refresh();
    };
    connect(&servers, &state::ServerStore::membersChanged, this, follow);
    connect(&servers, &state::ServerStore::memberDirectoryChanged, this, follow);
    connect(&servers, &state::ServerStore::rolesChanged, this, follow);
    connect(&state().friends, &state::FriendsStore::friendsChanged, this,
            &ProfileCardModel::refresh);
    connect(&state().realtime, &state::RealtimeStore::statusChanged, this,
            &ProfileCardModel::refresh);
    connect(&state::PresenceStore::shared(), &state::PresenceStore::preferenceChanged, this,
            &ProfileCardModel::refresh);
    targetChanged();
}

void ProfileCardModel::targetChanged()
{
    const std::optional<state::ProfileCardTarget> target = state().profileCard.profile();
    if (target == m_target)
        return;
    m_target = target;
    m_summary.reset();
    m_messageOpening = false;
    m_tab = InfoTab;
    const quint64 generation = ++m_generation;
    if (!target) {
        m_loading = false;
        m_note->clear();
        refresh();
        return;
    }
    m_loading = true;
    m_note->load(target->userId);
    refresh();
    [](QPointer<ProfileCardModel> self, state::ProfileCardTarget wanted,
       quint64 current) -> QCoro::Task<> {
        auto answer = co_await self->actions().profiles().loadSummary(wanted.userId);
        if (!self || self->m_generation != current)
            co_return;
        self->m_loading = false;
        if (!answer.ok()) {
            self->state().toasts.error(t("profile.toast.loadFailed"));
            if (self->state().profileCard.profile() == wanted)
                self->state().profileCard.closeProfile();
            co_return;
        }
        self->m_summary = answer.value();
        self->refresh();
    }(this, *target, generation);
}

void ProfileCardModel::refresh()
{
    m_member.reset();
    if (m_target && m_target->serverId)
        m_member = findMember(state(), *m_target->serverId, m_target->userId);
    QList<service::Role> roles;
    if (m_member)
        roles = memberRoles(*m_member, state().servers.roles(*m_target->serverId));
    m_roleChips = roleChips(roles, kRoleDotDefault);
    m_headerColor = kHeaderDefault;
    for (const service::Role& role : roles) {
        if (role.colorHex && !role.colorHex->isEmpty()) {
            m_headerColor = *role.colorHex;
            break;
        }
    }

    QString status;
    if (m_member) {
        status = m_member->status;
    } else if (m_target) {
        for (const service::Friend& entry : state().friends.friends()) {
            if (entry.userId == m_target->userId)
                status = entry.status;
        }
    }
    const QString presence =
        m_target ? shownPresence(state(), m_target->userId, status) : QString();
    m_presenceColor = state::presenceColor(presence);
    m_presenceLabel = i18n::translate(state::presenceLabelKey(presence));

    m_badges.clear();
    if (m_summary) {
        m_badges.append(m_presenceLabel);
        if (m_summary->isFriend) {
            if (m_summary->friendsSince) {
                const auto since = i18n::parseDateValue(*m_summary->friendsSince);
                i18n::DateFormatOptions options;
                options.day = QStringLiteral("numeric");
                options.month = QStringLiteral("long");
                options.year = QStringLiteral("numeric");
                const QString value =
                    since ? i18n::formatDate(*since, options) : t("common.unknown");
                m_badges.append(t("profile.badge.friendSince", {{QStringLiteral("value"), value}}));
            } else {
                m_badges.append(t("profile.badge.friend"));
            }
        } else if (!m_summary->isCurrentUser) {
            m_badges.append(t("profile.badge.notFriend"));
        }
        if (m_member)
            m_badges.append(
                t("profile.badge.inServer",
                  {{QStringLiteral("value"), i18n::formatRelativeTime(m_member->joinedAt)}}));
    }
    emit changed();
}

QString ProfileCardModel::title() const
{
    if (m_loading)
        return t("profile.modal.loadingTitle");
    if (m_member)
        return state::memberDisplayName(*m_member);
    if (m_summary && !m_summary->displayName.trimmed().isEmpty())
        return m_summary->displayName;
    if (m_summary && !m_summary->username.trimmed().isEmpty())
        return m_summary->username;
    return t("profile.modal.userFallback");
}

QString ProfileCardModel::username() const
{
    if (m_summary)
        return m_summary->username;
    return m_member ? m_member->username : QString();
}

QString ProfileCardModel::avatarUrl() const
{
    if (m_summary && m_summary->avatarUrl)
        return *m_summary->avatarUrl;
    return m_member ? m_member->avatarUrl.value_or(QString()) : QString();
}

QString ProfileCardModel::initial() const
{
    QString name = m_member ? state::memberDisplayName(*m_member) : QString();
    if (name.trimmed().isEmpty() && m_summary)
        name = m_summary->displayName;
    if (name.trimmed().isEmpty())
        name = username();
    return initialOf(name);
}

bool ProfileCardModel::isBot() const
{
    return (m_summary && m_summary->isBot) || (m_member && m_member->isBot);
}

bool ProfileCardModel::isSelf() const
{
    if (m_summary)
        return m_summary->isCurrentUser;
    const auto& user = state().auth.user();
    return m_target && user && user->id == m_target->userId;
}

QString ProfileCardModel::nicknameText() const
{
    if (!m_member)
        return {};
    const QString displayName = m_summary ? m_summary->displayName : m_member->displayName;
    if (!showsNickname(m_member->nickname, displayName))
        return {};
    return t("profile.modal.nicknameInServer", {{QStringLiteral("value"), *m_member->nickname}});
}

QVariantList ProfileCardModel::servers() const
{
    QVariantList out;
    if (!m_summary)
        return out;
    for (const service::MutualServer& server : m_summary->mutualServers)
        out.append(QVariantMap{
            {QStringLiteral("id"), server.serverId},
            {QStringLiteral("name"), server.name},
            {QStringLiteral("iconUrl"), server.iconUrl.value_or(QString())},
            {QStringLiteral("initial"), initialOf(server.name)},
            {QStringLiteral("members"),
             t("common.membersCount", {{QStringLiteral("count"), server.memberCount}})}});
    return out;
}

QVariantList ProfileCardModel::friends() const
{
    QVariantList out;
    if (!m_summary)
        return out;
    for (const service::MutualFriend& person : m_summary->mutualFriends)
        out.append(QVariantMap{
            {QStringLiteral("id"), person.userId},
            {QStringLiteral("name"), person.displayName},
            {QStringLiteral("username"), person.username},
            {QStringLiteral("avatarUrl"), person.avatarUrl.value_or(QString())},
            {QStringLiteral("initial"),
             initialOf(person.displayName.isEmpty() ? person.username : person.displayName)}});
    return out;
}

QString ProfileCardModel::serversTab() const
{
    return isSelf() ? t("profile.tab.servers") : t("profile.tab.mutualServers");
}

QString ProfileCardModel::friendsTab() const
{
    return isSelf() ? t("profile.tab.friends") : t("profile.tab.mutualFriends");
}

QString ProfileCardModel::serversEmpty() const
{
    if (m_loading)
        return t("profile.section.serversLoading");
    return isSelf() ? t("profile.section.serversEmptySelf")
                    : t("profile.section.serversEmptyOther");
}

QString ProfileCardModel::friendsEmpty() const
{
    if (m_loading)
        return t("profile.section.friendsLoading");
    return isSelf() ? t("profile.section.friendsEmptySelf")
                    : t("profile.section.friendsEmptyOther");
}

bool ProfileCardModel::canMessage() const
{
    return m_summary && !isSelf() && !isBot();
}

void ProfileCardModel::setTab(int tab)
{
    if (tab == m_tab || tab < InfoTab || tab > FriendsTab)
        return;
    m_tab = tab;
    emit changed();
}

QString ProfileCardModel::counterText() const
{
    if (m_note->saving())
        return t("profile.section.noteSaving");
    return QStringLiteral("%1/%2").arg(m_note->length()).arg(NoteEditor::kMaxLength);
}

void ProfileCardModel::sendMessage()
{
    if (!canMessage() || m_messageOpening)
        return;
    m_messageOpening = true;
    emit changed();
    [](QPointer<ProfileCardModel> self, state::ProfileCardTarget wanted,
       std::optional<QString> known) -> QCoro::Task<> {
        const bool opened =
            co_await self->actions().profiles().openDirectConversation(wanted.userId, known);
        if (!self || self->m_target != wanted)
            co_return;
        self->m_messageOpening = false;
        emit self->changed();
        if (opened)
            self->close();
    }(this, *m_target, m_summary->directConversationId);
}

void ProfileCardModel::close()
{
    if (!m_target)
        return;
    const state::ProfileCardTarget target = *m_target;
    QPointer<ProfileCardModel> self = this;
    m_note->saveThen([self, target] {
        if (!self || !self->hasContext())
            return;
        if (self->state().profileCard.profile() == target)
            self->state().profileCard.closeProfile();
    });
}

} // namespace parlino::views
