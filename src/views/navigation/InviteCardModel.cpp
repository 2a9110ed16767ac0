#include "views/navigation/InviteCardModel.h"

#include "views/AppContext.h"
#include "views/navigation/InviteDetailsCache.h"
#include "views/navigation/NavText.h"
#include "views/workspace/WorkspaceModel.h"

#include <QDateTime>

namespace parlino::views {

InviteCardModel::InviteCardModel(QObject* parent)
    : QObject(parent)
{}

void InviteCardModel::setWorkspace(WorkspaceModel* workspace)
{
    if (m_workspace == workspace)
        return;
    if (m_workspace)
        disconnect(&m_workspace->inviteDetails(), nullptr, this, nullptr);
    m_workspace = workspace;
    if (m_workspace) {
        auto& cache = m_workspace->inviteDetails();
        connect(&cache, &InviteDetailsCache::loaded, this, [this](const QString& code) {
            if (code == m_code) {
                m_failed = false;
                emit changed();
            }
        });
        connect(&cache, &InviteDetailsCache::failed, this, [this](const QString& code) {
            if (code == m_code) {
                m_failed = true;
                emit changed();
            }
        });
        connect(m_workspace, &WorkspaceModel::serversChanged, this, &InviteCardModel::changed);
    }
    emit workspaceChanged();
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
    if (m_workspace && !m_code.isEmpty())
        m_workspace->inviteDetails().request(m_code);
    emit changed();
}

QString InviteCardModel::state() const
{
    if (m_failed || m_code.isEmpty())
        return QStringLiteral("unavailable");
    if (m_workspace && m_workspace->inviteDetails().details(m_code))
        return QStringLiteral("ready");
    return QStringLiteral("loading");
}

namespace {
std::optional<service::InvitePreview> detailsOf(const QPointer<WorkspaceModel>& workspace,
                                                const QString& code)
{
    return workspace ? workspace->inviteDetails().details(code) : std::nullopt;
}
} // namespace

QString InviteCardModel::serverName() const
{
    const auto details = detailsOf(m_workspace, m_code);
    return details ? details->serverName : QString();
}

QString InviteCardModel::iconUrl() const
{
    const auto details = detailsOf(m_workspace, m_code);
    return details ? details->serverIconUrl.value_or(QString()) : QString();
}

QString InviteCardModel::initials() const
{
    return inviteInitials(serverName());
}

int InviteCardModel::memberCount() const
{
    const auto details = detailsOf(m_workspace, m_code);
    return details ? details->memberCount : 0;
}

QString InviteCardModel::statusKey() const
{
    const auto details = detailsOf(m_workspace, m_code);
    if (!details)
        return {};
    return inviteStateKey(inviteState(*details, QDateTime::currentDateTimeUtc()));
}

QString InviteCardModel::buttonKey() const
{
    if (m_busy)
        return QStringLiteral("social.inviteCard.opening");
    const auto details = detailsOf(m_workspace, m_code);
    const bool known =
        details && m_workspace->app() && m_workspace->app()->servers().server(details->serverId);
    return known ? QStringLiteral("social.actions.open") : QStringLiteral("social.actions.join");
}

bool InviteCardModel::canPress() const
{
    const auto details = detailsOf(m_workspace, m_code);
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
    [](QPointer<InviteCardModel> self, QPointer<WorkspaceModel> workspace,
       QString code) -> QCoro::Task<> {
        co_await workspace->joinInviteTask(code);
        if (!self)
            co_return;
        self->m_busy = false;
        emit self->changed();
    }(this, m_workspace, m_code);
}

} // namespace parlino::views
