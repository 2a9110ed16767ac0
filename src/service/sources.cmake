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
