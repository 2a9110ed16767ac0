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
    ${CMAKE_CURRENT_LIST_DIR}/HubClient.h ${CMAKE_CURRENT_LIST_DIR}/HubClient.cpp)
