set(_dir qml/components)
list(APPEND PARLINO_QML_FILES
    ${_dir}/Theme.qml ${_dir}/AppButton.qml ${_dir}/AppTextField.qml ${_dir}/AppDialog.qml
    ${_dir}/Toast.qml ${_dir}/AppIcon.qml ${_dir}/IconButton.qml ${_dir}/BrandMark.qml
    ${_dir}/Pill.qml ${_dir}/AppCheckBox.qml ${_dir}/LinkButton.qml ${_dir}/PlainText.qml
    ${_dir}/AppToolTip.qml ${_dir}/DialogHeading.qml ${_dir}/AppMenu.qml ${_dir}/AppMenuItem.qml)
list(APPEND PARLINO_QML_SINGLETONS ${CMAKE_CURRENT_LIST_DIR}/Theme.qml)
