# View models, one folder per area of qml/.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_dir}/auth/SignInForm.cpp ${_dir}/auth/SignInForm.h ${_dir}/auth/SignInViewModel.cpp
    ${_dir}/auth/SignInViewModel.h ${_dir}/common/ChannelType.h ${_dir}/common/KeyedRowsModel.h ${_dir}/common/ViewContext.cpp
    ${_dir}/common/ViewContext.h ${_dir}/common/ViewModel.cpp ${_dir}/common/ViewModel.h
    ${_dir}/links/DeepLinkPromptModel.cpp ${_dir}/links/DeepLinkPromptModel.h
    ${_dir}/links/ExternalLinkModel.cpp ${_dir}/links/ExternalLinkModel.h
    ${_dir}/members/MemberListModel.cpp ${_dir}/members/MemberListModel.h
    ${_dir}/members/MemberRowsModel.cpp ${_dir}/members/MemberRowsModel.h
    ${_dir}/mentions/ActiveMentionDirectory.cpp ${_dir}/mentions/ActiveMentionDirectory.h
    ${_dir}/mentions/LinkPreviewModel.cpp ${_dir}/mentions/LinkPreviewModel.h
    ${_dir}/mentions/MentionCodec.cpp ${_dir}/mentions/MentionCodec.h
    ${_dir}/mentions/MentionEditor.cpp ${_dir}/mentions/MentionEditor.h
    ${_dir}/mentions/MentionSuggestionModel.cpp ${_dir}/mentions/MentionSuggestionModel.h
    ${_dir}/mentions/MessageText.cpp ${_dir}/mentions/MessageText.h
    ${_dir}/mentions/MessageTextModel.cpp ${_dir}/mentions/MessageTextModel.h
    ${_dir}/navigation/AddServerModel.cpp ${_dir}/navigation/AddServerModel.h
    ${_dir}/navigation/ChannelTree.cpp ${_dir}/navigation/ChannelTree.h
    ${_dir}/navigation/ChannelTreeModel.cpp ${_dir}/navigation/ChannelTreeModel.h
    ${_dir}/navigation/InviteCardModel.cpp ${_dir}/navigation/InviteCardModel.h
    ${_dir}/navigation/NavText.cpp ${_dir}/navigation/NavText.h
    ${_dir}/navigation/ServerListModel.cpp ${_dir}/navigation/ServerListModel.h
    ${_dir}/navigation/ServerManageModel.cpp ${_dir}/navigation/ServerManageModel.h
    ${_dir}/notifications/NotificationCenterModel.cpp
    ${_dir}/notifications/NotificationCenterModel.h ${_dir}/notifications/NotificationListModel.cpp
    ${_dir}/notifications/NotificationListModel.h ${_dir}/notifications/NotificationText.cpp
    ${_dir}/notifications/NotificationText.h
    ${_dir}/reactions/EmojiCatalog.cpp ${_dir}/reactions/EmojiCatalog.h
    ${_dir}/reactions/EmojiPickerModel.cpp ${_dir}/reactions/EmojiPickerModel.h
    ${_dir}/reactions/ReactionBarModel.cpp ${_dir}/reactions/ReactionBarModel.h
    ${_dir}/reactions/ReactionDetailsModel.cpp ${_dir}/reactions/ReactionDetailsModel.h
    ${_dir}/reactions/ReactionText.cpp ${_dir}/reactions/ReactionText.h
    ${_dir}/search/MessageHitsModel.cpp ${_dir}/search/MessageHitsModel.h
    ${_dir}/search/PinnedPanelModel.cpp ${_dir}/search/PinnedPanelModel.h
    ${_dir}/search/SearchPanelModel.cpp ${_dir}/search/SearchPanelModel.h
    ${_dir}/search/SearchText.cpp ${_dir}/search/SearchText.h
    ${_dir}/shell/ConnectionBannerModel.cpp
    ${_dir}/shell/ConnectionBannerModel.h ${_dir}/shell/StartupUpdateModel.cpp ${_dir}/shell/StartupUpdateModel.h ${_dir}/timeline/MessageListModel.cpp
    ${_dir}/timeline/MessageListModel.h
    ${_dir}/composer/ComposerModel.cpp ${_dir}/composer/ComposerModel.h
    ${_dir}/composer/LinkPreviewDraft.cpp ${_dir}/composer/LinkPreviewDraft.h
    ${_dir}/composer/PendingAttachments.cpp ${_dir}/composer/PendingAttachments.h
    ${_dir}/composer/PendingImages.cpp ${_dir}/composer/PendingImages.h
    ${_dir}/composer/SlashCommands.cpp ${_dir}/composer/SlashCommands.h
    ${_dir}/timeline/TimelineModel.cpp ${_dir}/timeline/TimelineModel.h
    ${_dir}/timeline/TypingText.cpp ${_dir}/timeline/TypingText.h ${_dir}/workspace/WorkspaceModel.cpp
    ${_dir}/workspace/WorkspaceModel.h ${_dir}/workspace/WorkspaceState.cpp
    ${_dir}/workspace/WorkspaceSummaries.h)
include(${_dir}/conversations/sources.cmake)
include(${_dir}/social/sources.cmake)
include(${_dir}/profile/sources.cmake)
include(${_dir}/memberactions/sources.cmake)
