# The composition root: builds one interface and wires it to the host.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(parlino_core PRIVATE
    ${_dir}/AppContext.cpp ${_dir}/AppContext.h ${_dir}/Client.cpp ${_dir}/Client.h)
