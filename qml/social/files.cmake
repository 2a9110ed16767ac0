set(_dir qml/social)
list(APPEND PARLINO_QML_FILES
    ${_dir}/SocialPanel.qml ${_dir}/PanelSection.qml ${_dir}/PanelButton.qml
    ${_dir}/PersonAvatar.qml ${_dir}/PersonRow.qml ${_dir}/SafetyNote.qml
    ${_dir}/SearchResultRow.qml ${_dir}/RequestRow.qml ${_dir}/SelectedPerson.qml)
