set(_dir qml/timeline)
list(APPEND PARLINO_QML_FILES
    ${_dir}/TextChannelView.qml ${_dir}/MessageList.qml ${_dir}/MessageItem.qml
    ${_dir}/MessageEditBox.qml ${_dir}/AttachmentTile.qml ${_dir}/AttachmentViewer.qml
    ${_dir}/ReportDialog.qml ${_dir}/DeleteMessageDialog.qml ${_dir}/TypingLine.qml ${_dir}/AuthorTap.qml)
