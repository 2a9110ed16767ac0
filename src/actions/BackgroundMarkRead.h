#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace parlino::service {
class ApiClient;
}

namespace parlino::actions {

// Tells the service that one notification was read. Callers need not wait: the task runs on when
// its handle is dropped. A failure changes nothing, not even the session, because the local store
// is already read and the next count snapshot corrects the counters.
QCoro::Task<> markNotificationReadInBackground(service::ApiClient& api, QString notificationId);

} // namespace parlino::actions
