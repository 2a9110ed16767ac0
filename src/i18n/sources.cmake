list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Language.h ${CMAKE_CURRENT_LIST_DIR}/Language.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageTemplates.h ${CMAKE_CURRENT_LIST_DIR}/MessageTemplates.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Dictionary.h ${CMAKE_CURRENT_LIST_DIR}/Dictionary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ErrorMessage.h ${CMAKE_CURRENT_LIST_DIR}/ErrorMessage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Format.h ${CMAKE_CURRENT_LIST_DIR}/Format.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RelativeTime.h ${CMAKE_CURRENT_LIST_DIR}/RelativeTime.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextCompare.h ${CMAKE_CURRENT_LIST_DIR}/TextCompare.cpp
    ${CMAKE_CURRENT_LIST_DIR}/I18n.h ${CMAKE_CURRENT_LIST_DIR}/I18n.cpp)

# Collation needs ICU itself: QCollator cannot ignore accents.
find_package(ICU REQUIRED COMPONENTS uc i18n)

# The library target exists only after every list is read; these run once it does (deferred
# arguments expand at call time, hence the directory kept in a variable).
set(PARLINO_I18N_DIR ${CMAKE_CURRENT_LIST_DIR})
cmake_language(DEFER CALL target_link_libraries parlino_core PUBLIC ICU::uc ICU::i18n)
cmake_language(DEFER CALL qt_add_resources parlino_core parlino_i18n
    PREFIX /i18n
    BASE ${PARLINO_I18N_DIR}
    FILES ${PARLINO_I18N_DIR}/en.json ${PARLINO_I18N_DIR}/tr.json)
