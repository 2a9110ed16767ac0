# Every container of the interface, settings, storage and the permission model.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_dir}/AppState.h ${_dir}/AuthStore.cpp ${_dir}/AuthStore.h ${_dir}/ConversationStore.cpp
    ${_dir}/ConversationStore.h ${_dir}/FriendsStore.cpp ${_dir}/FriendsStore.h
    ${_dir}/DeepLinkStore.cpp ${_dir}/DeepLinkStore.h ${_dir}/LinkOpenStore.cpp ${_dir}/LinkOpenStore.h ${_dir}/MemberPopoutStore.cpp
    ${_dir}/MemberPopoutStore.h ${_dir}/MessageLog.h ${_dir}/MessageSource.h
    ${_dir}/MessageStore.cpp ${_dir}/MessageStore.h ${_dir}/MessageThreads.cpp
    ${_dir}/MessageThreads.h ${_dir}/ProfileCardStore.cpp ${_dir}/ProfileCardStore.h
    ${_dir}/ProfilePatch.h ${_dir}/ReadStateStore.cpp ${_dir}/ReadStateStore.h
    ${_dir}/RealtimeStore.cpp ${_dir}/RealtimeStore.h ${_dir}/ReplaceIfDifferent.h
    ${_dir}/ServerStore.cpp ${_dir}/ServerStore.h ${_dir}/ToastStore.cpp ${_dir}/ToastStore.h
    ${_dir}/UpdateGateStore.cpp ${_dir}/UpdateGateStore.h
    ${_dir}/VoiceStore.cpp ${_dir}/VoiceStore.h ${_dir}/WorkspaceStore.cpp ${_dir}/WorkspaceStore.h
    ${_dir}/notifications/ClientNotification.cpp ${_dir}/notifications/ClientNotification.h
    ${_dir}/notifications/NotificationStore.cpp ${_dir}/notifications/NotificationStore.h
    ${_dir}/notifications/NotificationTarget.cpp ${_dir}/notifications/NotificationTarget.h
    ${_dir}/permissions/MemberGroups.cpp ${_dir}/permissions/MemberGroups.h
    ${_dir}/permissions/Permission.cpp ${_dir}/permissions/Permission.h
    ${_dir}/permissions/PermissionChecks.cpp ${_dir}/permissions/PermissionChecks.h
    ${_dir}/permissions/RoleRanking.cpp ${_dir}/permissions/RoleRanking.h
    ${_dir}/settings/Presence.cpp ${_dir}/settings/Presence.h ${_dir}/settings/PresenceStore.cpp
    ${_dir}/settings/PresenceStore.h ${_dir}/settings/SettingsStore.cpp
    ${_dir}/settings/SettingsStore.h ${_dir}/storage/LocalStorage.cpp
    ${_dir}/storage/LocalStorage.h ${_dir}/storage/SessionStorage.cpp
    ${_dir}/storage/SessionStorage.h ${_dir}/storage/StorageKeys.h)
