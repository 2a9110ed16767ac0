list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StorageKeys.h
    ${CMAKE_CURRENT_LIST_DIR}/LocalStorage.h ${CMAKE_CURRENT_LIST_DIR}/LocalStorage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SessionStorage.h ${CMAKE_CURRENT_LIST_DIR}/SessionStorage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.h ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Presence.h ${CMAKE_CURRENT_LIST_DIR}/Presence.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresenceStore.h ${CMAKE_CURRENT_LIST_DIR}/PresenceStore.cpp)
list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/permissions/Permission.h ${CMAKE_CURRENT_LIST_DIR}/permissions/Permission.cpp
    ${CMAKE_CURRENT_LIST_DIR}/permissions/RoleRanking.h ${CMAKE_CURRENT_LIST_DIR}/permissions/RoleRanking.cpp
    ${CMAKE_CURRENT_LIST_DIR}/permissions/PermissionChecks.h ${CMAKE_CURRENT_LIST_DIR}/permissions/PermissionChecks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/permissions/MemberGroups.h ${CMAKE_CURRENT_LIST_DIR}/permissions/MemberGroups.cpp)
