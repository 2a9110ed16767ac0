list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/signalr/HubResult.h
    ${CMAKE_CURRENT_LIST_DIR}/signalr/HubMessage.h
    ${CMAKE_CURRENT_LIST_DIR}/signalr/HubProtocol.h ${CMAKE_CURRENT_LIST_DIR}/signalr/HubProtocol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/signalr/NegotiateResponse.h
    ${CMAKE_CURRENT_LIST_DIR}/signalr/NegotiateResponse.cpp
    ${CMAKE_CURRENT_LIST_DIR}/signalr/HubUrl.h ${CMAKE_CURRENT_LIST_DIR}/signalr/HubUrl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/signalr/HubWaiter.h ${CMAKE_CURRENT_LIST_DIR}/signalr/HubWaiter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/signalr/HubConnection.h
    ${CMAKE_CURRENT_LIST_DIR}/signalr/HubConnection.cpp)
list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RealtimeStore.h ${CMAKE_CURRENT_LIST_DIR}/RealtimeStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TypingThrottle.h ${CMAKE_CURRENT_LIST_DIR}/TypingThrottle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GroupBook.h ${CMAKE_CURRENT_LIST_DIR}/GroupBook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HubLink.h ${CMAKE_CURRENT_LIST_DIR}/HubLink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HubClient.h ${CMAKE_CURRENT_LIST_DIR}/HubClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/EventPayload.h ${CMAKE_CURRENT_LIST_DIR}/events/EventPayload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/EventTimers.h ${CMAKE_CURRENT_LIST_DIR}/events/EventTimers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/TypingStore.h ${CMAKE_CURRENT_LIST_DIR}/events/TypingStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/VoiceEventSink.h
    ${CMAKE_CURRENT_LIST_DIR}/events/EventReads.h
    ${CMAKE_CURRENT_LIST_DIR}/events/ServerSnapshot.h
    ${CMAKE_CURRENT_LIST_DIR}/events/ServerSnapshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/RestEventReads.h
    ${CMAKE_CURRENT_LIST_DIR}/events/RestEventReads.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/HubEventContext.h
    ${CMAKE_CURRENT_LIST_DIR}/events/HubEventRouter.h
    ${CMAKE_CURRENT_LIST_DIR}/events/HubEventRouter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/MessageEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/SocialEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/ServerEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/VoiceEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events/NotificationEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notifications/ClientNotification.h
    ${CMAKE_CURRENT_LIST_DIR}/notifications/ClientNotification.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notifications/NotificationStore.h
    ${CMAKE_CURRENT_LIST_DIR}/notifications/NotificationStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notifications/NotificationTarget.h
    ${CMAKE_CURRENT_LIST_DIR}/notifications/NotificationTarget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notifications/SystemNotificationText.h
    ${CMAKE_CURRENT_LIST_DIR}/notifications/SystemNotificationText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notifications/NotificationBridge.h
    ${CMAKE_CURRENT_LIST_DIR}/notifications/NotificationBridge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notifications/BackgroundMarkRead.h
    ${CMAKE_CURRENT_LIST_DIR}/notifications/BackgroundMarkRead.cpp)
