list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ToastStore.h ${CMAKE_CURRENT_LIST_DIR}/ToastStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConnectionBannerModel.h ${CMAKE_CURRENT_LIST_DIR}/ConnectionBannerModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShellSnaps.h ${CMAKE_CURRENT_LIST_DIR}/ShellSnaps.cpp)
