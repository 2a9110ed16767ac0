# The member actions menu and its kick, timeout and ban dialogs.
set(_memberactions ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_memberactions}/MemberMenuModel.cpp ${_memberactions}/MemberMenuModel.h
    ${_memberactions}/ModerationDialogModel.cpp ${_memberactions}/ModerationDialogModel.h
    ${_memberactions}/MemberRequests.cpp ${_memberactions}/MemberRequests.h)
