#pragma once

#include <QString>

namespace parlino::service {
class ApiClient;
}

namespace parlino::actions {

// Tells the service that one notification was read, without waiting; a failure changes nothing
// because the local store is already read and the next count snapshot corrects the counters.
void markNotificationReadInBackground(service::ApiClient& api, const QString& notificationId);

} // namespace parlino::actions
