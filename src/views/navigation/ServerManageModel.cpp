#include "views/navigation/ServerManageModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "state/AppState.h"
#include "state/permissions/PermissionChecks.h"

namespace parlino::views {

using namespace parlino::service;

ServerManageModel::ServerManageModel(QObject* parent)
    : ViewModel(parent)
{
    for (auto signal : {&ServerManageModel::openChanged, &ServerManageModel::confirmTextChanged,
                        &ServerManageModel::busyChanged})
        connect(this, signal, this, &ServerManageModel::canConfirmChanged);
}

ServerManageModel::ServerManageModel(ViewContext& context, QObject* parent)
    : ServerManageModel(parent)
{
    adopt(&context);
}

void ServerManageModel::setConfirmText(const QString& text)
{
    if (m_confirmText == text)
        return;
    m_confirmText = text;
    emit confirmTextChanged();
}

bool ServerManageModel::canConfirm() const
{
    if (!isOpen() || m_busy)
        return false;
    // Exact and case-sensitive: deleting is not undone.
    return !m_delete || m_confirmText.trimmed() == m_serverName;
}

void ServerManageModel::openFor(const QString& serverId, const QString& origin)
{
    if (m_busy || !hasContext())
        return;
    const Server* server = state().servers.server(serverId);
    if (!server)
        return;
    const auto& user = state().auth.user();
    m_serverId = serverId;
    m_serverName = server->name;
    m_origin = origin == QLatin1String("sidebar") ? origin : QStringLiteral("rail");
    m_delete = state::isServerOwner(server, user ? user->id : QString());
    m_confirmText.clear();
    emit confirmTextChanged();
    emit openChanged();
}

void ServerManageModel::cancel()
{
    if (!m_busy)
        close();
}

void ServerManageModel::close()
{
    if (!isOpen())
        return;
    m_serverId.clear();
    m_serverName.clear();
    m_confirmText.clear();
    emit confirmTextChanged();
    emit openChanged();
}

void ServerManageModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ServerManageModel::confirm()
{
    if (!canConfirm() || !hasContext())
        return;
    setBusy(true);
    [](QPointer<ServerManageModel> self, QString serverId, bool fromSidebar,
       bool remove) -> QCoro::Task<> {
        const bool done = co_await self->actions().servers().leave(serverId, remove, fromSidebar);
        if (!self)
            co_return;
        self->setBusy(false);
        if (done)
            self->close();
    }(this, m_serverId, m_origin == QLatin1String("sidebar"), m_delete);
}

} // namespace parlino::views
