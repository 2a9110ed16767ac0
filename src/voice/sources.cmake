include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Rnnoise.cmake)

list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AudioFrame.h
    ${CMAKE_CURRENT_LIST_DIR}/VoiceLog.h ${CMAKE_CURRENT_LIST_DIR}/VoiceLog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DenoiseEngine.h
    ${CMAKE_CURRENT_LIST_DIR}/RnnoiseEngine.h ${CMAKE_CURRENT_LIST_DIR}/RnnoiseEngine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Denoiser.h ${CMAKE_CURRENT_LIST_DIR}/Denoiser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameAccumulator.h ${CMAKE_CURRENT_LIST_DIR}/FrameAccumulator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SpeakingDetector.h ${CMAKE_CURRENT_LIST_DIR}/SpeakingDetector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MicrophoneProcessor.h
    ${CMAKE_CURRENT_LIST_DIR}/MicrophoneProcessor.cpp)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Webrtc.cmake)

list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/media/AudioFrameSink.h ${CMAKE_CURRENT_LIST_DIR}/media/AudioFrameSource.h
    ${CMAKE_CURRENT_LIST_DIR}/media/MediaTypes.h ${CMAKE_CURRENT_LIST_DIR}/media/PlaybackGain.h
    ${CMAKE_CURRENT_LIST_DIR}/media/MediaEngine.h ${CMAKE_CURRENT_LIST_DIR}/media/PeerSession.h
    ${CMAKE_CURRENT_LIST_DIR}/media/LocalAudioTrack.h ${CMAKE_CURRENT_LIST_DIR}/media/RemoteAudioTrack.h
    ${CMAKE_CURRENT_LIST_DIR}/media/ToneSource.h ${CMAKE_CURRENT_LIST_DIR}/media/ToneSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/media/AudioBackend.h ${CMAKE_CURRENT_LIST_DIR}/media/EchoCanceller.h)

# Sound devices (QAudioSource/QAudioSink) and received video (QVideoSink) go through Qt Multimedia.
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
cmake_language(DEFER CALL target_link_libraries parlino_core PUBLIC Qt6::Multimedia)

list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/device/DeviceChoice.h ${CMAKE_CURRENT_LIST_DIR}/device/DeviceChoice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device/CaptureChunker.h
    ${CMAKE_CURRENT_LIST_DIR}/device/CaptureChunker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device/PlayoutBuffer.h ${CMAKE_CURRENT_LIST_DIR}/device/PlayoutBuffer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device/CapturePipeline.h
    ${CMAKE_CURRENT_LIST_DIR}/device/QtAudioBackend.h
    ${CMAKE_CURRENT_LIST_DIR}/device/QtAudioBackend.cpp)

# Video: capture, sent and received tracks inside the engine library; the Qt side in the core.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PARLINO_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
target_sources(parlino_webrtc PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/media/ScreenCapturer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/media/LocalVideoTrack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/media/RemoteVideoTrack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/media/rtc/VideoInternals.h
    ${CMAKE_CURRENT_LIST_DIR}/media/rtc/CapturedVideoSource.h
    ${CMAKE_CURRENT_LIST_DIR}/media/rtc/CapturedVideoSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/media/rtc/VideoSinkAdapter.h
    ${CMAKE_CURRENT_LIST_DIR}/media/rtc/VideoSinkAdapter.cpp)
target_link_libraries(parlino_webrtc PRIVATE tg_owt::libyuv PkgConfig::PARLINO_GLIB)
list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/media/VideoFrameSink.h ${CMAKE_CURRENT_LIST_DIR}/media/ScreenCapturer.h
    ${CMAKE_CURRENT_LIST_DIR}/media/LocalVideoTrack.h
    ${CMAKE_CURRENT_LIST_DIR}/media/RemoteVideoTrack.h
    ${CMAKE_CURRENT_LIST_DIR}/media/VideoSinkBridge.h
    ${CMAKE_CURRENT_LIST_DIR}/media/VideoSinkBridge.cpp)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/LivekitProto.cmake)

list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/livekit/SignalUrl.h ${CMAKE_CURRENT_LIST_DIR}/livekit/SignalUrl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/livekit/SignalClient.h ${CMAKE_CURRENT_LIST_DIR}/livekit/SignalClient.cpp)
list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/livekit/RoomTypes.h ${CMAKE_CURRENT_LIST_DIR}/livekit/RoomTypes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/livekit/SdpMunging.h ${CMAKE_CURRENT_LIST_DIR}/livekit/SdpMunging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/livekit/ParticipantRoster.h
    ${CMAKE_CURRENT_LIST_DIR}/livekit/ParticipantRoster.cpp
    ${CMAKE_CURRENT_LIST_DIR}/livekit/Room.h ${CMAKE_CURRENT_LIST_DIR}/livekit/Room.cpp
    ${CMAKE_CURRENT_LIST_DIR}/livekit/RoomPrivate.h
    ${CMAKE_CURRENT_LIST_DIR}/livekit/ScreenShareProfile.h
    ${CMAKE_CURRENT_LIST_DIR}/livekit/ScreenShareProfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/livekit/RoomNegotiation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/livekit/RoomPublishing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/livekit/RoomTracks.cpp)
