# The local media server on /rtc: signalling from its own .proto, media on the generic libwebrtc
# plumbing of libs/media (parlino_media, plain C++ headers).
set(_rtc_proto ${CMAKE_CURRENT_LIST_DIR}/proto/rtc_signal.proto)
set(_rtc_gen ${CMAKE_BINARY_DIR}/generated/localservice)
add_custom_command(
    OUTPUT ${_rtc_gen}/rtc_signal.pb.cc ${_rtc_gen}/rtc_signal.pb.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_rtc_gen}
    COMMAND ${PROTOC_EXECUTABLE} --proto_path=${CMAKE_CURRENT_LIST_DIR}/proto --cpp_out=${_rtc_gen}
            ${_rtc_proto}
    DEPENDS ${_rtc_proto}
    COMMENT "Generating the local media server's signalling messages"
    VERBATIM)
add_library(parlino_localservice_rtcwire STATIC ${_rtc_gen}/rtc_signal.pb.cc
                                                ${_rtc_gen}/rtc_signal.pb.h)
set_target_properties(parlino_localservice_rtcwire PROPERTIES AUTOMOC OFF)
target_include_directories(parlino_localservice_rtcwire SYSTEM PUBLIC ${_rtc_gen})
target_compile_options(parlino_localservice_rtcwire PRIVATE -w)
target_link_libraries(parlino_localservice_rtcwire PUBLIC PkgConfig::PROTOBUF)

list(APPEND LOCALSERVICE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RoomToken.h ${CMAKE_CURRENT_LIST_DIR}/RoomToken.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AudioRelay.h ${CMAKE_CURRENT_LIST_DIR}/AudioRelay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RtcParticipant.h
    ${CMAKE_CURRENT_LIST_DIR}/RtcServer.h ${CMAKE_CURRENT_LIST_DIR}/RtcServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RtcServerPrivate.h ${CMAKE_CURRENT_LIST_DIR}/RtcMedia.cpp)

# The library target exists once every list is read; the top-level list links these.
set(LOCALSERVICE_LINK_LIBRARIES parlino_localservice_rtcwire parlino_media)
