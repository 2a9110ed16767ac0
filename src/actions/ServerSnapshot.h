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
namespace parlino::realtime {
class VoiceEventSink;
}

namespace parlino::actions {

using realtime::VoiceEventSink;

struct ServerSnapshotTargets
{
    QPointer<state::ServerStore> servers;
    QPointer<state::ReadStateStore> readState;
    VoiceEventSink* voice = nullptr; // may be absent: voice rosters are then not refilled
};

// Nine reads in parallel (record, categories, channels, members, first directory page, read
// states, roles, commands, voice state), then everything stored in one go. Any failed read
// stores nothing and comes back as the failure. Answers the channel list.
QCoro::Task<service::Result<QList<service::Channel>>>
loadServerSnapshot(service::ApiClient& api, QString serverId, ServerSnapshotTargets targets);

} // namespace parlino::actions
