# libwebrtc comes from Debian's libtgowt-dev (find_package(tg_owt)). Only the media engine's own
# sources see its headers and compile definitions: they build into parlino_webrtc, whose public
# headers are plain C++, so the rest of parlino_core compiles as before and only links it.

find_package(tg_owt QUIET)
if(NOT tg_owt_FOUND)
    message(FATAL_ERROR "libwebrtc: tg_owt not found; install Debian's libtgowt-dev "
                        "(tools/install-deps.sh).")
endif()

set(_media ${PROJECT_SOURCE_DIR}/src/voice/media)
add_library(parlino_webrtc STATIC
    ${_media}/MediaEngine.cpp ${_media}/PeerSession.cpp ${_media}/LocalAudioTrack.cpp
    ${_media}/RemoteAudioTrack.cpp ${_media}/EchoCanceller.cpp
    ${_media}/rtc/Internals.h
    ${_media}/rtc/SoftAudioDevice.h ${_media}/rtc/SoftAudioDevice.cpp
    ${_media}/rtc/PacedAudioDevice.h ${_media}/rtc/PacedAudioDevice.cpp
    ${_media}/rtc/BackendAudioDevice.h ${_media}/rtc/BackendAudioDevice.cpp
    ${_media}/rtc/FrameSourceAdapter.h ${_media}/rtc/FrameSourceAdapter.cpp
    ${_media}/rtc/RemoteSinkAdapter.h ${_media}/rtc/RemoteSinkAdapter.cpp)
set_target_properties(parlino_webrtc PROPERTIES AUTOMOC OFF)
target_include_directories(parlino_webrtc PRIVATE ${PROJECT_SOURCE_DIR}/src)
# The library is a release build: its headers must see the same debug-check settings, or classes
# whose layout depends on them (sequence checkers) differ between our code and its.
target_compile_definitions(parlino_webrtc PRIVATE NDEBUG)
target_link_libraries(parlino_webrtc PRIVATE tg_owt::tg_owt)
parlino_warnings(parlino_webrtc)

# parlino_core is created after the area source lists are read.
cmake_language(DEFER CALL target_link_libraries parlino_core PUBLIC parlino_webrtc)
