list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AssetStore.h ${CMAKE_CURRENT_LIST_DIR}/AssetStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IconImageProvider.h ${CMAKE_CURRENT_LIST_DIR}/IconImageProvider.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ContentPolicy.h ${CMAKE_CURRENT_LIST_DIR}/ContentPolicy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PolicyNetwork.h ${CMAKE_CURRENT_LIST_DIR}/PolicyNetwork.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandBridge.h ${CMAKE_CURRENT_LIST_DIR}/CommandBridge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostEvents.h ${CMAKE_CURRENT_LIST_DIR}/HostEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindow.h ${CMAKE_CURRENT_LIST_DIR}/MainWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowHost.h ${CMAKE_CURRENT_LIST_DIR}/WindowHost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.h ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostApp.h ${CMAKE_CURRENT_LIST_DIR}/HostApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LaunchArguments.h ${CMAKE_CURRENT_LIST_DIR}/LaunchArguments.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/Platform.h ${CMAKE_CURRENT_LIST_DIR}/platform/Platform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/TrayIcon.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/linux/SystemTrayIcon.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/linux/SystemTrayIcon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/fake/FakeTrayIcon.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/fake/FakeTrayIcon.cpp)
list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/platform/Notifier.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/linux/FreedesktopNotifier.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/linux/FreedesktopNotifier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/fake/FakeNotifier.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/fake/FakeNotifier.cpp)
