list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ReplaceIfDifferent.h
    ${CMAKE_CURRENT_LIST_DIR}/ProfilePatch.h
    ${CMAKE_CURRENT_LIST_DIR}/MessageLog.h
    ${CMAKE_CURRENT_LIST_DIR}/MessageSource.h
    ${CMAKE_CURRENT_LIST_DIR}/KeyedRowsModel.h
    ${CMAKE_CURRENT_LIST_DIR}/MessageThreads.h ${CMAKE_CURRENT_LIST_DIR}/MessageThreads.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageStore.h ${CMAKE_CURRENT_LIST_DIR}/MessageStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConversationStore.h ${CMAKE_CURRENT_LIST_DIR}/ConversationStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerStore.h ${CMAKE_CURRENT_LIST_DIR}/ServerStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReadStateStore.h ${CMAKE_CURRENT_LIST_DIR}/ReadStateStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FriendsStore.h ${CMAKE_CURRENT_LIST_DIR}/FriendsStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkspaceStore.h ${CMAKE_CURRENT_LIST_DIR}/WorkspaceStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AuthStore.h ${CMAKE_CURRENT_LIST_DIR}/AuthStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MemberPopoutStore.h ${CMAKE_CURRENT_LIST_DIR}/MemberPopoutStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProfileCardStore.h ${CMAKE_CURRENT_LIST_DIR}/ProfileCardStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LinkOpenStore.h ${CMAKE_CURRENT_LIST_DIR}/LinkOpenStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageListModel.h ${CMAKE_CURRENT_LIST_DIR}/MessageListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerListModel.h ${CMAKE_CURRENT_LIST_DIR}/ServerListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChannelListModel.h ${CMAKE_CURRENT_LIST_DIR}/ChannelListModel.cpp
)
