# The friends workspace's conversations: the list, the open conversation, its dialogs, contacts.
set(_conversations ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_conversations}/ContactSummary.cpp ${_conversations}/ContactSummary.h
    ${_conversations}/ContactsModel.cpp ${_conversations}/ContactsModel.h
    ${_conversations}/ConversationInboxModel.cpp ${_conversations}/ConversationInboxModel.h
    ${_conversations}/ConversationListModel.cpp ${_conversations}/ConversationListModel.h
    ${_conversations}/ConversationHeader.cpp ${_conversations}/ConversationHeader.h
    ${_conversations}/ConversationText.cpp ${_conversations}/ConversationText.h
    ${_conversations}/ConversationViewModel.cpp ${_conversations}/ConversationViewModel.h)
