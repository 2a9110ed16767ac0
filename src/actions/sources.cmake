# Loads from the service and writes state; called by view models, hub events and the host.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_dir}/Actions.cpp ${_dir}/Actions.h ${_dir}/AuthActions.cpp ${_dir}/AuthActions.h
    ${_dir}/BackgroundMarkRead.cpp ${_dir}/BackgroundMarkRead.h ${_dir}/Contacts.cpp
    ${_dir}/Contacts.h ${_dir}/DeepLinkActions.cpp ${_dir}/DeepLinkActions.h ${_dir}/ConversationActions.cpp ${_dir}/ConversationActions.h ${_dir}/InviteDetailsCache.cpp
    ${_dir}/InviteDetailsCache.h ${_dir}/LinkActions.cpp ${_dir}/LinkActions.h
    ${_dir}/MemberActions.cpp ${_dir}/MemberActions.h
    ${_dir}/MemberListActions.cpp ${_dir}/MemberListActions.h
    ${_dir}/MessageActions.cpp ${_dir}/MessageActions.h
    ${_dir}/ProfileActions.cpp ${_dir}/ProfileActions.h
    ${_dir}/NotificationActions.cpp ${_dir}/NotificationActions.h
    ${_dir}/PresenceActions.cpp ${_dir}/PresenceActions.h
    ${_dir}/PushToTalk.cpp ${_dir}/PushToTalk.h ${_dir}/PushToTalkShortcut.cpp
    ${_dir}/PushToTalkShortcut.h
    ${_dir}/ReactionActions.cpp ${_dir}/ReactionActions.h ${_dir}/ReportOutcome.h
    ${_dir}/RestEventReads.cpp ${_dir}/RestEventReads.h ${_dir}/Scope.h
    ${_dir}/SearchActions.cpp ${_dir}/SearchActions.h ${_dir}/ServerActions.cpp
    ${_dir}/ServerActions.h ${_dir}/ServerSnapshot.cpp ${_dir}/ServerSnapshot.h
    ${_dir}/SocialActions.cpp ${_dir}/SocialActions.h
    ${_dir}/TransferActions.cpp ${_dir}/TransferActions.h
    ${_dir}/UpdaterActions.cpp ${_dir}/UpdaterActions.h
    ${_dir}/TrayActions.cpp ${_dir}/TrayActions.h ${_dir}/VoiceLeaves.cpp
    ${_dir}/VoiceService.cpp ${_dir}/VoiceService.h ${_dir}/VoiceServiceRoom.cpp
    ${_dir}/voice/MicrophoneRules.cpp ${_dir}/voice/MicrophoneRules.h ${_dir}/voice/VoiceLog.h
    ${_dir}/voice/VoiceRecords.cpp ${_dir}/voice/VoiceRecords.h ${_dir}/WorkspaceActions.cpp ${_dir}/WorkspaceActions.h)
