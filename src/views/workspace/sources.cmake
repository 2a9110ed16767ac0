list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WorkspaceLinks.h ${CMAKE_CURRENT_LIST_DIR}/WorkspaceLinks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VoiceRosters.h ${CMAKE_CURRENT_LIST_DIR}/VoiceRosters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkspaceModel.h ${CMAKE_CURRENT_LIST_DIR}/WorkspaceModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkspaceState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkspaceSnaps.h ${CMAKE_CURRENT_LIST_DIR}/WorkspaceSnaps.cpp)
