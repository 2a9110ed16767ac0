set(_dir qml/search)
list(APPEND PARLINO_QML_FILES
    ${_dir}/SearchPanel.qml ${_dir}/PinnedPanel.qml ${_dir}/SidePanel.qml
    ${_dir}/MessageHitEntry.qml ${_dir}/PanelNotice.qml ${_dir}/AuthorFilter.qml
    ${_dir}/AuthorChoice.qml
    ${_dir}/ChannelSearchField.qml)
