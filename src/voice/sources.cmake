# Voice. The client itself holds only the media stack's interfaces, the loader and the room it
# reports through; the engine (LiveKit signalling, rooms, sound devices, microphone processing,
# libwebrtc, Qt Multimedia) is parlino_voice, which the voice module wraps and the client loads
# on its first voice action. Tests and benchmarks link parlino_voice directly.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_dir}/api/MediaStack.h ${_dir}/api/MediaStackLoader.cpp ${_dir}/api/MediaStackLoader.h
    ${_dir}/api/Participant.h ${_dir}/api/VoiceRoom.cpp ${_dir}/api/VoiceRoom.h)

# RNNoise from its WebAssembly build, the LiveKit signalling messages, the shared media plumbing,
# and Qt Multimedia for sound devices (QAudioSource/QAudioSink) and received video (QVideoSink).
include(${PROJECT_SOURCE_DIR}/cmake/Rnnoise.cmake)
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
add_library(parlino_voice STATIC
    ${_dir}/VoiceLog.cpp ${_dir}/VoiceLog.h ${_dir}/VoicePch.h ${_dir}/device/CaptureChunker.cpp
    ${_dir}/device/CaptureChunker.h ${_dir}/device/CapturePipeline.h
    ${_dir}/device/DeviceChoice.cpp ${_dir}/device/DeviceChoice.h ${_dir}/device/PlayoutBuffer.cpp
    ${_dir}/device/PlayoutBuffer.h ${_dir}/device/QtAudioBackend.cpp
    ${_dir}/device/QtAudioBackend.h ${_dir}/livekit/ParticipantRoster.cpp
    ${_dir}/livekit/ParticipantRoster.h ${_dir}/livekit/Room.cpp ${_dir}/livekit/Room.h
    ${_dir}/livekit/RoomNegotiation.cpp ${_dir}/livekit/RoomPrivate.h
    ${_dir}/livekit/RoomPublishing.cpp ${_dir}/livekit/RoomTracks.cpp ${_dir}/livekit/RoomTypes.cpp
    ${_dir}/livekit/RoomTypes.h ${_dir}/livekit/ScreenShareProfile.cpp
    ${_dir}/livekit/ScreenShareProfile.h ${_dir}/livekit/SdpMunging.cpp
    ${_dir}/livekit/SdpMunging.h ${_dir}/livekit/SignalClient.cpp ${_dir}/livekit/SignalClient.h
    ${_dir}/livekit/SignalUrl.cpp ${_dir}/livekit/SignalUrl.h ${_dir}/media/VideoSinkBridge.cpp
    ${_dir}/media/VideoSinkBridge.h ${_dir}/processing/DenoiseEngine.h
    ${_dir}/processing/Denoiser.cpp ${_dir}/processing/Denoiser.h
    ${_dir}/processing/FrameAccumulator.cpp ${_dir}/processing/FrameAccumulator.h
    ${_dir}/processing/MicrophoneProcessor.cpp ${_dir}/processing/MicrophoneProcessor.h
    ${_dir}/processing/RnnoiseEngine.cpp ${_dir}/processing/RnnoiseEngine.h
    ${_dir}/processing/SpeakingDetector.cpp ${_dir}/processing/SpeakingDetector.h)
# Linked into the module as well as into programs.
set_target_properties(parlino_voice PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(parlino_voice PUBLIC ${PROJECT_SOURCE_DIR}/src
                                                ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(parlino_voice PUBLIC
    Qt6::Core Qt6::Gui Qt6::Network Qt6::WebSockets Qt6::Multimedia parlino_rnnoise
    parlino_livekit_proto parlino_media)
target_precompile_headers(parlino_voice PRIVATE ${_dir}/VoicePch.h)
parlino_warnings(parlino_voice)
# moc reads headers that include the generated ones.
set_property(TARGET parlino_voice APPEND PROPERTY AUTOGEN_TARGET_DEPENDS parlino_livekit_proto)

# The module: the engine behind the one entry the loader resolves, nothing else visible. Built
# beside the program, where the loader looks first.
add_library(parlino-voice MODULE ${_dir}/module/MediaStackModule.cpp
    ${_dir}/module/ProcessAudio.cpp ${_dir}/module/ProcessAudio.h)
target_link_libraries(parlino-voice PRIVATE parlino_voice parlino_media_module_support)
target_link_options(parlino-voice PRIVATE
    -Wl,--version-script=${_dir}/module/exports.map -Wl,--no-undefined)
set_target_properties(parlino-voice PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/src/app
    LINK_DEPENDS ${_dir}/module/exports.map)
parlino_warnings(parlino-voice)
parlino_split_debug_info(parlino-voice)
