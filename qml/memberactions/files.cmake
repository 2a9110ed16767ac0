set(_dir qml/memberactions)
list(APPEND PARLINO_QML_FILES
    ${_dir}/MemberInteractions.qml ${_dir}/MemberMenu.qml ${_dir}/MemberSubmenu.qml
    ${_dir}/MenuEntry.qml ${_dir}/ModerationDialog.qml)
