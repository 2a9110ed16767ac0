#include "actions/ServerSnapshot.h"

#include "realtime/events/VoiceEventSink.h"
#include "service/rest/ServerApi.h"
#include "state/ReadStateStore.h"
#include "state/ServerStore.h"

namespace parlino::actions {

using realtime::VoiceEventSink;

namespace serverApi = service::serverApi;

namespace {
service::ApiError storeGone()
{
    return service::ApiError::client(QStringLiteral("the server store is gone"));
}
} // namespace

QCoro::Task<service::Result<QList<service::Channel>>>
loadServerSnapshot(service::ApiClient& api, QString serverId, ServerSnapshotTargets targets)
{
    // Tasks start at once, so the nine reads are in flight together.
    auto server = serverApi::getServer(api, serverId);
    auto categories = serverApi::getChannelCategories(api, serverId);
    auto channels = serverApi::getChannels(api, serverId);
    auto members = serverApi::getMembers(api, serverId);
    auto directory = serverApi::getMemberDirectoryPage(api, serverId, 120);
    auto readStates = serverApi::getChannelReadStates(api, serverId);
    auto roles = serverApi::getRoles(api, serverId);
    auto commands = serverApi::getCommands(api, serverId);
    auto voiceState = serverApi::getVoiceState(api, serverId);

    auto serverResult = co_await server;
    auto categoriesResult = co_await categories;
    auto channelsResult = co_await channels;
    auto membersResult = co_await members;
    auto directoryResult = co_await directory;
    auto readStatesResult = co_await readStates;
    auto rolesResult = co_await roles;
    auto commandsResult = co_await commands;
    auto voiceResult = co_await voiceState;

    for (const service::ApiError* error :
         {serverResult.ok() ? nullptr : &serverResult.error(),
          categoriesResult.ok() ? nullptr : &categoriesResult.error(),
          channelsResult.ok() ? nullptr : &channelsResult.error(),
          membersResult.ok() ? nullptr : &membersResult.error(),
          directoryResult.ok() ? nullptr : &directoryResult.error(),
          readStatesResult.ok() ? nullptr : &readStatesResult.error(),
          rolesResult.ok() ? nullptr : &rolesResult.error(),
          commandsResult.ok() ? nullptr : &commandsResult.error(),
          voiceResult.ok() ? nullptr : &voiceResult.error()}) {
        if (error)
            co_return *error;
    }
    if (!targets.servers)
        co_return storeGone();

    const QList<service::Channel>& channelList = channelsResult.value();
    state::ServerStore& store = *targets.servers;
    store.updateServer(serverResult.value());
    store.setCategories(serverId, categoriesResult.value());
    store.setChannels(serverId, channelList);
    store.setMembers(serverId, membersResult.value());
    store.setMemberDirectoryPage(serverId, directoryResult.value());
    store.setRoles(serverId, rolesResult.value());
    store.setCommands(serverId, commandsResult.value());

    QStringList textChannelIds;
    QStringList voiceChannelIds;
    for (const service::Channel& channel : channelList) {
        if (channel.type == QLatin1String("text"))
            textChannelIds.append(channel.id);
        else if (channel.type == QLatin1String("voice"))
            voiceChannelIds.append(channel.id);
    }
    if (targets.readState)
        targets.readState->setServerSnapshots(textChannelIds, readStatesResult.value());
    if (targets.voice)
        targets.voice->setServerChannelRosters(voiceChannelIds, voiceResult.value());
    co_return channelList;
}

} // namespace parlino::actions
