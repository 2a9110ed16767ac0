set(_dir qml/links)
list(APPEND PARLINO_QML_FILES ${_dir}/ExternalLinkDialog.qml ${_dir}/HandoffConfirmDialog.qml
     ${_dir}/InvitePreviewDialog.qml ${_dir}/LinkPrompts.qml)
