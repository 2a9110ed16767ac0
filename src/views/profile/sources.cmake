# The member popout and the profile card, and the private note they share.
set(_profile ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_profile}/MemberPopoutModel.cpp ${_profile}/MemberPopoutModel.h
    ${_profile}/NoteEditor.cpp ${_profile}/NoteEditor.h
    ${_profile}/ProfileCardModel.cpp ${_profile}/ProfileCardModel.h
    ${_profile}/ProfileText.cpp ${_profile}/ProfileText.h
    ${_profile}/ScrollWatch.cpp ${_profile}/ScrollWatch.h)
