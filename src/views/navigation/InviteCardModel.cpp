#include "views/navigation/InviteCardModel.h"

#include "actions/Actions.h"
#include "state/AppState.h"
#include "views/navigation/NavText.h"

#include <QDateTime>

namespace parlino::views {

InviteCardModel::InviteCardModel(QObject* parent)
    : ViewModel(parent)
{}

InviteCardModel::InviteCardModel(ViewContext& context, QObject* parent)
    : InviteCardModel(parent)
{
    adopt(&context);
}

void InviteCardModel::contextReady()
{
    auto& cache = actions().invites();
    connect(&cache, &actions::InviteDetailsCache::loaded, this, [this](const QString& code) {
        if (code == m_code) {
            m_failed = false;
            emit changed();
        }
    });
    connect(&cache, &actions::InviteDetailsCache::failed, this, [this](const QString& code) {
        if (code == m_code) {
            m_failed = true;
            emit changed();
        }
    });
    // Whether the invite's server is known decides the button.
    connect(&context()->state().servers, &state::ServerStore::serversChanged, this,
            &InviteCardModel::changed);
    load();
}

void InviteCardModel::setCode(const QString& code)
{
    const QString trimmed = code.trimmed();
    if (m_code == trimmed)
        return;
    m_code = trimmed;
    m_failed = false;
    emit codeChanged();
    load();
}

void InviteCardModel::load()
{
    if (hasContext() && !m_code.isEmpty())
        actions().invites().request(m_code);
    emit changed();
}

QString InviteCardModel::state() const
{
    if (m_failed || m_code.isEmpty())
        return QStringLiteral("unavailable");
    if (details())
        return QStringLiteral("ready");
    return QStringLiteral("loading");
}

std::optional<service::InvitePreview> InviteCardModel::details() const
{
    return hasContext() ? context()->actions().invites().details(m_code) : std::nullopt;
}

QString InviteCardModel::serverName() const
{
    const auto details = this->details();
    return details ? details->serverName : QString();
}

QString InviteCardModel::iconUrl() const
{
    const auto details = this->details();
    return details ? details->serverIconUrl.value_or(QString()) : QString();
}

QString InviteCardModel::initials() const
{
    return inviteInitials(serverName());
}

int InviteCardModel::memberCount() const
{
    const auto details = this->details();
    return details ? details->memberCount : 0;
}

QString InviteCardModel::statusKey() const
{
    const auto details = this->details();
    if (!details)
        return {};
    return inviteStateKey(inviteState(*details, QDateTime::currentDateTimeUtc()));
}

QString InviteCardModel::buttonKey() const
{
    if (m_busy)
        return QStringLiteral("social.inviteCard.opening");
    const auto details = this->details();
    const bool known = details && context()->state().servers.server(details->serverId);
    return known ? QStringLiteral("social.actions.open") : QStringLiteral("social.actions.join");
}

bool InviteCardModel::canPress() const
{
    const auto details = this->details();
    if (m_busy || m_failed || !details)
        return false;
    const InviteState now = inviteState(*details, QDateTime::currentDateTimeUtc());
    return now != InviteState::Expired && now != InviteState::UsedUp;
}

void InviteCardModel::press()
{
    if (!canPress())
        return;
    m_busy = true;
    emit changed();
    [](QPointer<InviteCardModel> self, QString code) -> QCoro::Task<> {
        co_await self->actions().servers().joinInvite(code);
        if (!self)
            co_return;
        self->m_busy = false;
        emit self->changed();
    }(this, m_code);
}

} // namespace parlino::views
