#include "actions/BackgroundMarkRead.h"

#include "service/ApiClient.h"
#include "service/rest/NotificationApi.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMarkRead, "parlino.notifications.read", QtInfoMsg)

namespace parlino::actions {

namespace {
// A token with half a minute left is enough for one small write.
constexpr double kMinValiditySeconds = 30;
} // namespace

QCoro::Task<> markNotificationReadInBackground(service::ApiClient& api, QString notificationId)
{
    const QStringList ids{notificationId};
    const service::Result<service::Done> result =
        co_await service::notificationApi::markAsRead(api.background(kMinValiditySeconds), ids);
    if (!result.ok())
        qCDebug(lcMarkRead) << "[notifications] background mark-read failed, status"
                            << result.error().status;
}

} // namespace parlino::actions
