set(_dir qml/shell)
list(APPEND PARLINO_QML_FILES ${_dir}/Root.qml ${_dir}/TitleBar.qml ${_dir}/LoadingCard.qml
     ${_dir}/ToastStack.qml ${_dir}/ConnectionBanner.qml
     ${_dir}/StartupUpdateScreen.qml)
