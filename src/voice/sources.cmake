# The media engine: LiveKit signalling, rooms, sound devices, microphone processing.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_dir}/VoiceLog.cpp ${_dir}/VoiceLog.h ${_dir}/device/CaptureChunker.cpp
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

# RNNoise from its WebAssembly build, the LiveKit signalling messages, the shared media plumbing,
# and Qt Multimedia for sound devices (QAudioSource/QAudioSink) and received video (QVideoSink).
include(${PROJECT_SOURCE_DIR}/cmake/Rnnoise.cmake)
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
target_link_libraries(parlino_core PUBLIC parlino_rnnoise parlino_livekit_proto parlino_media
                                          Qt6::Multimedia)
# moc reads headers that include the generated ones.
set_property(TARGET parlino_core APPEND PROPERTY AUTOGEN_TARGET_DEPENDS parlino_livekit_proto)
