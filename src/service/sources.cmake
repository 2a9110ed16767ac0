# Record readers on their own so the fuzz target can build them without the rest of the library.
set(PARLINO_RECORD_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/records/JsonFields.h ${CMAKE_CURRENT_LIST_DIR}/records/JsonFields.cpp
    ${CMAKE_CURRENT_LIST_DIR}/records/UserRecords.h ${CMAKE_CURRENT_LIST_DIR}/records/UserRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/records/ServerRecords.h ${CMAKE_CURRENT_LIST_DIR}/records/ServerRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/records/MessageRecords.h ${CMAKE_CURRENT_LIST_DIR}/records/MessageRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/records/SocialRecords.h ${CMAKE_CURRENT_LIST_DIR}/records/SocialRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/records/VoiceRecords.h ${CMAKE_CURRENT_LIST_DIR}/records/VoiceRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/records/MiscRecords.h ${CMAKE_CURRENT_LIST_DIR}/records/MiscRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/records/RecordCatalog.h ${CMAKE_CURRENT_LIST_DIR}/records/RecordCatalog.cpp)
list(APPEND PARLINO_SOURCES ${PARLINO_RECORD_SOURCES})
list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rest/RestCodec.h ${CMAKE_CURRENT_LIST_DIR}/rest/RestCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/RestCall.h
    ${CMAKE_CURRENT_LIST_DIR}/rest/AuthApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/AuthApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/LegalApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/LegalApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/ServerApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/ServerApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/InviteApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/InviteApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/UserApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/UserApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/FriendsApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/FriendsApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/ConversationApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/ConversationApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/MessageApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/MessageApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/LinkPreviewApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/LinkPreviewApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/NotificationApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/NotificationApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rest/VoiceApi.h ${CMAKE_CURRENT_LIST_DIR}/rest/VoiceApi.cpp)
list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Result.h
    ${CMAKE_CURRENT_LIST_DIR}/Endpoints.h ${CMAKE_CURRENT_LIST_DIR}/Endpoints.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TokenExpiry.h ${CMAKE_CURRENT_LIST_DIR}/TokenExpiry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SecretStore.h ${CMAKE_CURRENT_LIST_DIR}/SecretStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Session.h ${CMAKE_CURRENT_LIST_DIR}/Session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReplyTracker.h
    ${CMAKE_CURRENT_LIST_DIR}/ApiClient.h ${CMAKE_CURRENT_LIST_DIR}/ApiClient.cpp)
