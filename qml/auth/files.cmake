set(_dir qml/auth)
list(APPEND PARLINO_QML_FILES
    ${_dir}/SignInView.qml ${_dir}/HeroPanel.qml ${_dir}/SignInCard.qml
    ${_dir}/AgreementsPanel.qml ${_dir}/LegalDocumentDialog.qml)
