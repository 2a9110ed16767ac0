#include "views/shell/ConnectionBannerModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "state/AppState.h"

#include <QCoro/QCoroTask>

namespace parlino::views {

using state::RealtimeStore;

ConnectionBannerModel::ConnectionBannerModel(QObject* parent)
    : ViewModel(parent)
{}

ConnectionBannerModel::ConnectionBannerModel(ViewContext& context, QObject* parent)
    : ConnectionBannerModel(parent)
{
    adopt(&context);
}

void ConnectionBannerModel::contextReady()
{
    connect(&state().realtime, &RealtimeStore::statusChanged, this,
            &ConnectionBannerModel::onStatusChanged);
    emit changed();
}

QString ConnectionBannerModel::status() const
{
    return hasContext() ? state().realtime.status() : RealtimeStore::kDisconnected.toString();
}

bool ConnectionBannerModel::connecting() const
{
    return status() == RealtimeStore::kConnecting;
}

void ConnectionBannerModel::onStatusChanged()
{
    // A manual attempt is over once the connection stops connecting, whatever the outcome.
    if (!connecting())
        m_manualAttempt = false;
    emit changed();
}

void ConnectionBannerModel::setManualAttempt(bool running)
{
    if (m_manualAttempt == running)
        return;
    m_manualAttempt = running;
    emit changed();
}

bool ConnectionBannerModel::shown() const
{
    return status() != RealtimeStore::kConnected;
}

QString ConnectionBannerModel::note() const
{
    return connecting() ? QStringLiteral("sync") : QStringLiteral("offline");
}

QString ConnectionBannerModel::title() const
{
    return i18n::translate(connecting() ? QStringLiteral("connection.reconnectingTitle")
                                        : QStringLiteral("connection.disconnectedTitle"));
}

QString ConnectionBannerModel::body() const
{
    return i18n::translate(connecting() ? QStringLiteral("connection.reconnectingBody")
                                        : QStringLiteral("connection.disconnectedBody"));
}

bool ConnectionBannerModel::buttonEnabled() const
{
    return !connecting() && !m_manualAttempt;
}

QString ConnectionBannerModel::buttonText() const
{
    return i18n::translate(buttonEnabled() ? QStringLiteral("connection.reconnect")
                                           : QStringLiteral("connection.connecting"));
}

void ConnectionBannerModel::reconnect()
{
    if (!hasContext() || !buttonEnabled())
        return;
    setManualAttempt(true);
    [](QPointer<ConnectionBannerModel> self, int mine) -> QCoro::Task<> {
        co_await self->actions().workspace().reconnect();
        if (self && self->m_attempt == mine)
            self->setManualAttempt(false);
    }(this, ++m_attempt);
}

} // namespace parlino::views
