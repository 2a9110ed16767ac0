set(_dir qml/members)
list(APPEND PARLINO_QML_FILES ${_dir}/MemberList.qml ${_dir}/MemberRow.qml)
