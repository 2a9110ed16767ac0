set(_dir qml/notifications)
list(APPEND PARLINO_QML_FILES
    ${_dir}/NotificationLauncher.qml ${_dir}/NotificationCenterPanel.qml
    ${_dir}/NotificationEntry.qml ${_dir}/MarkAllReadButton.qml)
