set(_dir qml/navigation)
list(APPEND PARLINO_QML_FILES
    ${_dir}/CountBadge.qml ${_dir}/ServerAvatar.qml ${_dir}/RailButton.qml ${_dir}/ServerRail.qml
    ${_dir}/ServerContextMenu.qml ${_dir}/ChannelSidebar.qml ${_dir}/ChannelTreeRow.qml
    ${_dir}/SidebarServerMenu.qml ${_dir}/AddServerModal.qml ${_dir}/ServerManageDialog.qml
    ${_dir}/EmptyWorkspace.qml ${_dir}/InviteCard.qml)
