list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/NavText.h ${CMAKE_CURRENT_LIST_DIR}/NavText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChannelTree.h ${CMAKE_CURRENT_LIST_DIR}/ChannelTree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChannelTreeModel.h ${CMAKE_CURRENT_LIST_DIR}/ChannelTreeModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InviteDetailsCache.h ${CMAKE_CURRENT_LIST_DIR}/InviteDetailsCache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InviteCardModel.h ${CMAKE_CURRENT_LIST_DIR}/InviteCardModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AddServerModel.h ${CMAKE_CURRENT_LIST_DIR}/AddServerModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerManageModel.h ${CMAKE_CURRENT_LIST_DIR}/ServerManageModel.cpp)
