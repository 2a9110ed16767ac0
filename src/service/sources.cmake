# Endpoints, session, the REST modules and the wire records.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
# Record readers on their own so the fuzz target can build them without the rest of the library.
set(PARLINO_RECORD_SOURCES
    ${_dir}/records/JsonFields.cpp ${_dir}/records/JsonFields.h ${_dir}/records/MessageRecords.cpp
    ${_dir}/records/MessageRecords.h ${_dir}/records/MiscRecords.cpp ${_dir}/records/MiscRecords.h
    ${_dir}/records/RecordCatalog.cpp ${_dir}/records/RecordCatalog.h
    ${_dir}/records/ServerRecords.cpp ${_dir}/records/ServerRecords.h
    ${_dir}/records/SocialRecords.cpp ${_dir}/records/SocialRecords.h
    ${_dir}/records/UserRecords.cpp ${_dir}/records/UserRecords.h ${_dir}/records/VoiceRecords.cpp
    ${_dir}/records/VoiceRecords.h)
target_sources(parlino_core PRIVATE ${PARLINO_RECORD_SOURCES}
    ${_dir}/ApiClient.cpp ${_dir}/ApiClient.h ${_dir}/DeepLink.cpp ${_dir}/DeepLink.h ${_dir}/Endpoints.cpp ${_dir}/Endpoints.h
    ${_dir}/ErrorMessage.cpp ${_dir}/ErrorMessage.h ${_dir}/ReplyTracker.h ${_dir}/Result.h
    ${_dir}/SecretStore.cpp ${_dir}/SecretStore.h ${_dir}/Session.cpp ${_dir}/Session.h
    ${_dir}/TokenExpiry.cpp ${_dir}/TokenExpiry.h ${_dir}/rest/AuthApi.cpp ${_dir}/rest/AuthApi.h
    ${_dir}/rest/ConversationApi.cpp ${_dir}/rest/ConversationApi.h ${_dir}/rest/FriendsApi.cpp
    ${_dir}/rest/FriendsApi.h ${_dir}/rest/InviteApi.cpp ${_dir}/rest/InviteApi.h
    ${_dir}/rest/LegalApi.cpp ${_dir}/rest/LegalApi.h ${_dir}/rest/LinkPreviewApi.cpp
    ${_dir}/rest/LinkPreviewApi.h ${_dir}/rest/MessageApi.cpp ${_dir}/rest/MessageApi.h
    ${_dir}/rest/NotificationApi.cpp ${_dir}/rest/NotificationApi.h ${_dir}/rest/RestCall.h
    ${_dir}/rest/RestCodec.cpp ${_dir}/rest/RestCodec.h ${_dir}/rest/ServerApi.cpp
    ${_dir}/rest/ServerApi.h ${_dir}/rest/UserApi.cpp ${_dir}/rest/UserApi.h
    ${_dir}/rest/VoiceApi.cpp ${_dir}/rest/VoiceApi.h)
