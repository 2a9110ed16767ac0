#pragma once

#include "service/Result.h"
#include "service/records/ServerRecords.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace parlino::service {
class ApiClient;
}
namespace parlino::state {
class ReadStateStore;
class ServerStore;
} // namespace parlino::state

namespace parlino::views {

class VoiceRosters;

// Plain pointers on purpose: the task guards them itself once it runs.
struct ServerSnapshotTargets
{
    state::ServerStore* servers = nullptr;
    state::ReadStateStore* readState = nullptr;
    VoiceRosters* voice = nullptr;
};

// One server's structure read in nine parallel requests (record, categories, channels, members,
// first member-directory page, read states, roles, commands, voice state) and stored in one go.
// If any read fails nothing is stored and the failure comes back. Answers the channel list.
QCoro::Task<service::Result<QList<service::Channel>>>
loadServerSnapshot(service::ApiClient& api, QString serverId, ServerSnapshotTargets targets);

} // namespace parlino::views
