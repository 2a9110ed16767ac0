list(APPEND LOCALSERVICE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HubBackend.h
    ${CMAKE_CURRENT_LIST_DIR}/HubConnection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HubConnection.h
    ${CMAKE_CURRENT_LIST_DIR}/HubProtocol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HubProtocol.h
    ${CMAKE_CURRENT_LIST_DIR}/HubServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HubServer.h)
