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
