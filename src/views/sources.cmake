list(APPEND PARLINO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SnapRegistry.h ${CMAKE_CURRENT_LIST_DIR}/SnapRegistry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SnapDemoService.h ${CMAKE_CURRENT_LIST_DIR}/SnapDemoService.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppContext.h ${CMAKE_CURRENT_LIST_DIR}/AppContext.cpp)
# Each view area lists its own view models.
file(GLOB _view_area_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/sources.cmake)
foreach(_list ${_view_area_lists})
    include(${_list})
endforeach()
