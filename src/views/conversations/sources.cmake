# The friends workspace's conversations: the list, the open conversation, its dialogs, contacts.
set(_conversations ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_conversations}/ContactSummary.cpp ${_conversations}/ContactSummary.h
    ${_conversations}/ContactsModel.cpp ${_conversations}/ContactsModel.h)
