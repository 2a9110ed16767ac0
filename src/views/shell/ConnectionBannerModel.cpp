#include "views/shell/ConnectionBannerModel.h"

#include "i18n/Dictionary.h"
#include "realtime/RealtimeStore.h"
#include "views/AppContext.h"

#include <QCoro/QCoroTask>

namespace parlino::views {

using realtime::RealtimeStore;

ConnectionBannerModel::ConnectionBannerModel(QObject* parent)
    : QObject(parent)
{}

void ConnectionBannerModel::setApp(AppContext* app)
{
    if (m_app == app)
        return;
    if (m_app)
        disconnect(&m_app->realtime(), nullptr, this, nullptr);
    m_app = app;
    if (m_app)
        connect(&m_app->realtime(), &RealtimeStore::statusChanged, this,
                &ConnectionBannerModel::onStatusChanged);
    m_manualAttempt = false;
    emit appChanged();
    emit changed();
}

QString ConnectionBannerModel::status() const
{
    return m_app ? m_app->realtime().status() : RealtimeStore::kDisconnected.toString();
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
    if (!m_app || !buttonEnabled())
        return;
    setManualAttempt(true);
    [](QPointer<ConnectionBannerModel> self, QPointer<AppContext> app, int mine) -> QCoro::Task<> {
        co_await app->hub().restartSignalR();
        if (self && self->m_attempt == mine)
            self->setManualAttempt(false);
    }(this, m_app, ++m_attempt);
}

} // namespace parlino::views
