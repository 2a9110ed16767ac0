set(_dir qml/conversations)
list(APPEND PARLINO_QML_FILES
    ${_dir}/ConversationInbox.qml ${_dir}/ConversationRow.qml ${_dir}/ConversationView.qml
    ${_dir}/ConversationMessages.qml ${_dir}/ConversationMessage.qml
    ${_dir}/ConversationComposer.qml ${_dir}/ConversationSummary.qml ${_dir}/ContactAvatar.qml ${_dir}/GroupPickerDialog.qml
    ${_dir}/RenameGroupDialog.qml)
