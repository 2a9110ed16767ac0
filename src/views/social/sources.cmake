# The friends workspace's right column: user search, friend requests and the selected person.
set(_social ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_social}/SocialPanelModel.cpp ${_social}/SocialPanelModel.h
    ${_social}/SocialPeopleModel.cpp ${_social}/SocialPeopleModel.h)
