set(_dir qml/workspace)
# WorkspacePage lives with the shell views but is listed here, with the pieces it is made of.
list(APPEND PARLINO_QML_FILES
    qml/shell/WorkspacePage.qml
    ${_dir}/ChannelStage.qml ${_dir}/FocusNote.qml ${_dir}/PanelPlaceholder.qml
    ${_dir}/BottomRail.qml)
