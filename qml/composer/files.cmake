set(_dir qml/composer)
list(APPEND PARLINO_QML_FILES
    ${_dir}/Composer.qml ${_dir}/PendingAttachmentChip.qml ${_dir}/CommandSuggestionList.qml)
