list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/permissions/Permission.h ${CMAKE_CURRENT_LIST_DIR}/permissions/Permission.cpp
    ${CMAKE_CURRENT_LIST_DIR}/permissions/RoleRanking.h ${CMAKE_CURRENT_LIST_DIR}/permissions/RoleRanking.cpp
    ${CMAKE_CURRENT_LIST_DIR}/permissions/PermissionChecks.h ${CMAKE_CURRENT_LIST_DIR}/permissions/PermissionChecks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/permissions/MemberGroups.h ${CMAKE_CURRENT_LIST_DIR}/permissions/MemberGroups.cpp)
