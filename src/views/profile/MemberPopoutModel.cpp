#include "views/profile/MemberPopoutModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "i18n/RelativeTime.h"
#include "state/AppState.h"
#include "state/permissions/RoleRanking.h"
#include "state/settings/Presence.h"
#include "state/settings/PresenceStore.h"
#include "views/conversations/ContactSummary.h"
#include "views/profile/ProfileText.h"

namespace parlino::views {

namespace {
const QString kBannerDefault = QStringLiteral("#2b3d66");
const QString kRoleDotDefault = QStringLiteral("#5c6578");
} // namespace

MemberPopoutModel::MemberPopoutModel(QObject* parent)
    : ViewModel(parent)
    , m_note(new NoteEditor(QStringLiteral("members.popout.noteSaveFailed"), this))
{
    connect(m_note, &NoteEditor::textChanged, this, &MemberPopoutModel::counterChanged);
    connect(m_note, &NoteEditor::stateChanged, this, &MemberPopoutModel::counterChanged);
}

MemberPopoutModel::MemberPopoutModel(ViewContext& context, QObject* parent)
    : MemberPopoutModel(parent)
{
    adopt(&context);
}

void MemberPopoutModel::contextReady()
{
    m_note->setServices(&actions().profiles(), &state().toasts);
    state::ServerStore& servers = state().servers;
    connect(&state().memberPopout, &state::MemberPopoutStore::popoutChanged, this,
            &MemberPopoutModel::targetChanged);
    const auto follow = [this](const QString& serverId) {
        if (m_target && m_target->serverId == serverId)
            refresh();
    };
    connect(&servers, &state::ServerStore::membersChanged, this, follow);
    connect(&servers, &state::ServerStore::memberDirectoryChanged, this, follow);
    connect(&servers, &state::ServerStore::rolesChanged, this, follow);
    connect(&state().realtime, &state::RealtimeStore::statusChanged, this,
            &MemberPopoutModel::refresh);
    connect(&state::PresenceStore::shared(), &state::PresenceStore::preferenceChanged, this,
            &MemberPopoutModel::refresh);
    targetChanged();
}

void MemberPopoutModel::targetChanged()
{
    const std::optional<state::MemberPopout> target = state().memberPopout.popout();
    const bool sameMember = target && m_target && target->userId == m_target->userId &&
                            target->serverId == m_target->serverId;
    m_target = target;
    if (!sameMember) {
        m_rolesExpanded = false;
        if (target)
            m_note->load(target->userId);
        else
            m_note->clear();
    }
    refresh();
}

void MemberPopoutModel::refresh()
{
    m_member.reset();
    m_roles.clear();
    if (m_target)
        m_member = findMember(state(), m_target->serverId, m_target->userId);
    if (m_member) {
        m_roles = memberRoles(*m_member, state().servers.roles(m_target->serverId));
        m_label = state::memberDisplayName(*m_member);
        const QString presence = shownPresence(state(), m_member->userId, m_member->status);
        m_presenceLabel = i18n::translate(state::presenceLabelKey(presence));
        m_presenceColor = state::presenceColor(presence);
        m_joinedText =
            m_member->joinedAt.isEmpty() ? QString() : i18n::formatRelativeTime(m_member->joinedAt);
        const QString first =
            m_roles.isEmpty() ? QString() : m_roles.first().colorHex.value_or(QString());
        m_bannerColor = first.isEmpty() ? kBannerDefault : first;
    } else {
        m_label.clear();
        m_presenceLabel.clear();
        m_presenceColor.clear();
        m_joinedText.clear();
        m_bannerColor = kBannerDefault;
    }
    emit changed();
}

QString MemberPopoutModel::initial() const
{
    return initialOf(m_label);
}

QVariantList MemberPopoutModel::roles() const
{
    const QVariantList all = roleChips(m_roles, kRoleDotDefault);
    return m_rolesExpanded ? all : all.mid(0, kCollapsedRoles);
}

int MemberPopoutModel::hiddenRoleCount() const
{
    return m_rolesExpanded ? 0 : std::max(0, int(m_roles.size()) - kCollapsedRoles);
}

void MemberPopoutModel::setRolesExpanded(bool expanded)
{
    if (m_rolesExpanded == expanded)
        return;
    m_rolesExpanded = expanded;
    emit changed();
}

QString MemberPopoutModel::counterText() const
{
    if (m_note->saving())
        return i18n::translate(QStringLiteral("members.popout.noteSaving"));
    return QStringLiteral("%1/%2").arg(m_note->length()).arg(NoteEditor::kMaxLength);
}

QPointF MemberPopoutModel::position(const QRectF& anchor, double cardWidth, double cardHeight,
                                    double windowWidth, double windowHeight) const
{
    return popoutPosition(anchor, {cardWidth, cardHeight}, {windowWidth, windowHeight});
}

void MemberPopoutModel::close()
{
    if (!m_target)
        return;
    const state::MemberPopout target = *m_target;
    QPointer<MemberPopoutModel> self = this;
    m_note->saveThen([self, target] {
        if (!self || !self->hasContext())
            return;
        if (self->state().memberPopout.popout() == target)
            self->state().memberPopout.closePopout();
    });
}

void MemberPopoutModel::openFullProfile()
{
    if (!m_target)
        return;
    const state::MemberPopout target = *m_target;
    QPointer<MemberPopoutModel> self = this;
    m_note->saveThen([self, target] {
        if (!self || !self->hasContext())
            return;
        state::AppState& state = self->state();
        if (state.memberPopout.popout() != target)
            return;
        state.memberPopout.closePopout();
        state.profileCard.openProfile({target.userId, target.serverId});
    });
}

} // namespace parlino::views
