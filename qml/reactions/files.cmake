set(_dir qml/reactions)
list(APPEND PARLINO_QML_FILES
    ${_dir}/ReactionBar.qml ${_dir}/ReactionPill.qml ${_dir}/EmojiPicker.qml
    ${_dir}/CustomEmojiImage.qml ${_dir}/ReactionDetailsDialog.qml
    ${_dir}/EmojiText.qml ${_dir}/CustomEmojiTile.qml ${_dir}/PickerSectionTitle.qml)
