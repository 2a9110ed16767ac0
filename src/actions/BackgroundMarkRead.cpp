#include "actions/BackgroundMarkRead.h"

#include "service/ApiClient.h"
#include "service/rest/NotificationApi.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcMarkRead, "parlino.notifications.read", QtInfoMsg)

namespace parlino::actions {
namespace {

QCoro::Task<> markRead(QPointer<service::ApiClient> api, QString notificationId)
{
    if (!api)
        co_return;
    const service::Result<service::Done> result =
        co_await service::notificationApi::markAsRead(*api, QStringList(notificationId));
    if (!result.ok())
        qCDebug(lcMarkRead) << "[notifications] background mark-read failed, status"
                            << result.error().status;
}

} // namespace

void markNotificationReadInBackground(service::ApiClient& api, const QString& notificationId)
{
    // The task runs on by itself once its handle is dropped.
    markRead(QPointer<service::ApiClient>(&api), notificationId);
}

} // namespace parlino::actions
