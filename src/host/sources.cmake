# Window, command bridge, assets, content policy, transfers and the platform seams (Linux and
# fake).
set(_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_dir}/AssetStore.cpp ${_dir}/AssetStore.h ${_dir}/CommandBridge.cpp ${_dir}/CommandBridge.h
    ${_dir}/ContentPolicy.cpp ${_dir}/ContentPolicy.h ${_dir}/CursorRest.cpp ${_dir}/CursorRest.h
    ${_dir}/HostApp.cpp ${_dir}/HostApp.h
    ${_dir}/HostEvents.cpp ${_dir}/HostEvents.h ${_dir}/IconImageProvider.cpp
    ${_dir}/IconImageProvider.h ${_dir}/LaunchArguments.cpp ${_dir}/LaunchArguments.h
    ${_dir}/links/DeepLinkSource.cpp ${_dir}/links/DeepLinkSource.h ${_dir}/links/ExternalUrl.cpp
    ${_dir}/links/ExternalUrl.h ${_dir}/MainWindow.cpp ${_dir}/MainWindow.h ${_dir}/PolicyNetwork.cpp ${_dir}/PolicyNetwork.h
    ${_dir}/RendererChoice.h
    ${_dir}/SingleInstance.cpp ${_dir}/SingleInstance.h ${_dir}/WindowHost.cpp ${_dir}/WindowHost.h
    ${_dir}/platform/GlobalShortcuts.h ${_dir}/platform/ShortcutText.cpp
    ${_dir}/platform/ShortcutText.h ${_dir}/platform/fake/FakeGlobalShortcuts.cpp
    ${_dir}/platform/fake/FakeGlobalShortcuts.h ${_dir}/platform/linux/PortalGlobalShortcuts.cpp
    ${_dir}/platform/linux/PortalGlobalShortcuts.h ${_dir}/platform/linux/X11GlobalShortcuts.cpp
    ${_dir}/platform/linux/X11GlobalShortcuts.h
    ${_dir}/platform/DesktopEntries.h ${_dir}/platform/Notifier.h ${_dir}/platform/Platform.cpp ${_dir}/platform/Platform.h
    ${_dir}/platform/SaveDialog.h ${_dir}/platform/TrayIcon.h ${_dir}/platform/fake/FakeNotifier.cpp
    ${_dir}/platform/fake/FakeNotifier.h ${_dir}/platform/fake/FakeSaveDialog.cpp
    ${_dir}/platform/fake/FakeSaveDialog.h ${_dir}/platform/fake/FakeTrayIcon.cpp
    ${_dir}/platform/fake/FakeTrayIcon.h ${_dir}/platform/linux/FileSaveDialog.cpp
    ${_dir}/platform/linux/FileSaveDialog.h ${_dir}/platform/linux/FreedesktopNotifier.cpp
    ${_dir}/platform/linux/FreedesktopNotifier.h ${_dir}/platform/linux/XdgDesktopEntries.cpp ${_dir}/platform/linux/XdgDesktopEntries.h ${_dir}/platform/linux/SystemTrayIcon.cpp
    ${_dir}/platform/linux/SystemTrayIcon.h ${_dir}/transfer/Download.cpp
    ${_dir}/transfer/Download.h ${_dir}/transfer/FileNames.cpp ${_dir}/transfer/FileNames.h
    ${_dir}/transfer/TransferClient.cpp ${_dir}/transfer/TransferClient.h
    ${_dir}/transfer/TransferCommands.cpp ${_dir}/transfer/TransferCommands.h
    ${_dir}/transfer/TransferTexts.h ${_dir}/transfer/Upload.cpp ${_dir}/transfer/Upload.h
    ${_dir}/transfer/UploadForm.cpp ${_dir}/transfer/UploadForm.h
    ${_dir}/updater/ArchiveUnpacker.cpp ${_dir}/updater/ArchiveUnpacker.h
    ${_dir}/updater/MinisignVerifier.cpp ${_dir}/updater/MinisignVerifier.h
    ${_dir}/updater/SemanticVersion.cpp ${_dir}/updater/SemanticVersion.h
    ${_dir}/updater/Updater.cpp ${_dir}/updater/Updater.h
    ${_dir}/tray/TrayMenu.cpp ${_dir}/tray/TrayMenu.h)

# The global shortcuts' key grabs (Xkb is part of libX11).
find_package(X11 REQUIRED)
target_link_libraries(parlino_core PUBLIC X11::X11)
