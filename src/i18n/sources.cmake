# Dictionaries, translation and formatting.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_dir}/Dictionary.cpp ${_dir}/Dictionary.h ${_dir}/Format.cpp ${_dir}/Format.h
    ${_dir}/I18n.cpp ${_dir}/I18n.h ${_dir}/Language.cpp ${_dir}/Language.h
    ${_dir}/LinkText.cpp ${_dir}/LinkText.h ${_dir}/LocalePreference.cpp ${_dir}/LocalePreference.h ${_dir}/MessageTemplates.cpp
    ${_dir}/MessageTemplates.h ${_dir}/RelativeTime.cpp ${_dir}/RelativeTime.h
    ${_dir}/TextCompare.cpp ${_dir}/TextCompare.h ${_dir}/TextCut.cpp ${_dir}/TextCut.h)

# Collation needs ICU itself: QCollator cannot ignore accents.
find_package(ICU REQUIRED COMPONENTS uc i18n)
target_link_libraries(parlino_core PUBLIC ICU::uc ICU::i18n)
qt_add_resources(parlino_core parlino_i18n PREFIX /i18n BASE ${_dir}
                 FILES ${_dir}/en.json ${_dir}/tr.json)
