set(_dir qml/profile)
list(APPEND PARLINO_QML_FILES
    ${_dir}/MemberPopout.qml ${_dir}/NoteCard.qml ${_dir}/ProfileAvatar.qml
    ${_dir}/ProfileCard.qml ${_dir}/RoleChip.qml)
