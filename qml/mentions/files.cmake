set(_dir qml/mentions)
list(APPEND PARLINO_QML_FILES
    ${_dir}/MentionInput.qml ${_dir}/MentionSuggestionList.qml ${_dir}/MentionSuggestionItem.qml
    ${_dir}/MentionText.qml ${_dir}/LinkPreviewCard.qml)
