#include "views/workspace/ServerSnapshot.h"

#include "service/rest/ServerApi.h"
#include "stores/ReadStateStore.h"
#include "stores/ServerStore.h"
#include "views/workspace/VoiceRosters.h"

namespace parlino::views {

using namespace parlino::service;

QCoro::Task<Result<QList<Channel>>> loadServerSnapshot(ApiClient& api, QString serverId,
                                                       ServerSnapshotTargets targets)
{
    // The stores may go away while the requests run.
    const QPointer<state::ServerStore> servers = targets.servers;
    const QPointer<state::ReadStateStore> readState = targets.readState;
    const QPointer<VoiceRosters> rosters = targets.voice;
    // Tasks start eagerly: all nine requests are on the wire before the first wait.
    auto serverTask = serverApi::getServer(api, serverId);
    auto categoriesTask = serverApi::getChannelCategories(api, serverId);
    auto channelsTask = serverApi::getChannels(api, serverId);
    auto membersTask = serverApi::getMembers(api, serverId);
    auto directoryTask = serverApi::getMemberDirectoryPage(api, serverId, 120);
    auto readStatesTask = serverApi::getChannelReadStates(api, serverId);
    auto rolesTask = serverApi::getRoles(api, serverId);
    auto commandsTask = serverApi::getCommands(api, serverId);
    auto voiceTask = serverApi::getVoiceState(api, serverId);

    auto server = co_await std::move(serverTask);
    auto categories = co_await std::move(categoriesTask);
    auto channels = co_await std::move(channelsTask);
    auto members = co_await std::move(membersTask);
    auto directory = co_await std::move(directoryTask);
    auto readStates = co_await std::move(readStatesTask);
    auto roles = co_await std::move(rolesTask);
    auto commands = co_await std::move(commandsTask);
    auto voice = co_await std::move(voiceTask);

    for (const ApiError* failure :
         {server.ok() ? nullptr : &server.error(), categories.ok() ? nullptr : &categories.error(),
          channels.ok() ? nullptr : &channels.error(), members.ok() ? nullptr : &members.error(),
          directory.ok() ? nullptr : &directory.error(),
          readStates.ok() ? nullptr : &readStates.error(), roles.ok() ? nullptr : &roles.error(),
          commands.ok() ? nullptr : &commands.error(), voice.ok() ? nullptr : &voice.error()}) {
        if (failure)
            co_return *failure;
    }

    if (auto* store = servers.data()) {
        store->updateServer(server.value());
        store->setCategories(serverId, categories.value());
        store->setChannels(serverId, channels.value());
        store->setMembers(serverId, members.value());
        store->setMemberDirectoryPage(serverId, directory.value());
        store->setRoles(serverId, roles.value());
        store->setCommands(serverId, commands.value());
    }
    QList<QString> textIds, voiceIds;
    for (const Channel& channel : channels.value())
        (channel.type == QLatin1String("voice") ? voiceIds : textIds).append(channel.id);
    if (readState)
        readState->setServerSnapshots(textIds, readStates.value());
    if (rosters)
        rosters->setChannelSnapshot(voiceIds, voice.value());
    co_return channels.value();
}

} // namespace parlino::views
