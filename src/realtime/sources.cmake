# The hub protocol client, the hub client and the hub event handlers.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_dir}/GroupBook.cpp ${_dir}/GroupBook.h ${_dir}/HubClient.cpp ${_dir}/HubClient.h
    ${_dir}/HubLink.cpp ${_dir}/HubLink.h ${_dir}/TypingThrottle.cpp ${_dir}/TypingThrottle.h
    ${_dir}/events/EventPayload.cpp ${_dir}/events/EventPayload.h ${_dir}/events/EventReads.h
    ${_dir}/events/EventTimers.cpp ${_dir}/events/EventTimers.h ${_dir}/events/HubEventContext.h
    ${_dir}/events/HubEventRouter.cpp ${_dir}/events/HubEventRouter.h
    ${_dir}/events/MessageEvents.cpp ${_dir}/events/NotificationEvents.cpp
    ${_dir}/events/ServerEvents.cpp ${_dir}/events/SocialEvents.cpp ${_dir}/events/VoiceEventSink.h
    ${_dir}/events/VoiceEvents.cpp ${_dir}/notifications/NotificationBridge.cpp
    ${_dir}/notifications/NotificationBridge.h ${_dir}/notifications/SystemNotificationText.cpp
    ${_dir}/notifications/SystemNotificationText.h ${_dir}/signalr/HubConnection.cpp
    ${_dir}/signalr/HubConnection.h ${_dir}/signalr/HubMessage.h ${_dir}/signalr/HubProtocol.cpp
    ${_dir}/signalr/HubProtocol.h ${_dir}/signalr/HubResult.h ${_dir}/signalr/HubUrl.cpp
    ${_dir}/signalr/HubUrl.h ${_dir}/signalr/HubWaiter.cpp ${_dir}/signalr/HubWaiter.h
    ${_dir}/signalr/NegotiateResponse.cpp ${_dir}/signalr/NegotiateResponse.h)
