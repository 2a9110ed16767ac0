list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/NotificationText.h ${CMAKE_CURRENT_LIST_DIR}/NotificationText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotificationListModel.h
    ${CMAKE_CURRENT_LIST_DIR}/NotificationListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotificationCenterModel.h
    ${CMAKE_CURRENT_LIST_DIR}/NotificationCenterModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotificationSnaps.h ${CMAKE_CURRENT_LIST_DIR}/NotificationSnaps.cpp)
