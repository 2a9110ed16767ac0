# Start-up against the floor: a bare Qt Quick window, and the client as someone already signed in
# starts it (the workspace case signs in against the local service, started as the tests start it).
qt_add_executable(parlino-floor ${CMAKE_CURRENT_LIST_DIR}/floor/main.cpp)
target_link_libraries(parlino-floor PRIVATE Qt6::Gui Qt6::Qml Qt6::Quick)
# The floor chooses its renderer as the client does, and nothing else of ours.
target_include_directories(parlino-floor PRIVATE ${PROJECT_SOURCE_DIR}/src)
parlino_warnings(parlino-floor)

qt_add_executable(parlino-startup-client ${CMAKE_CURRENT_LIST_DIR}/client/main.cpp)
target_link_libraries(parlino-startup-client PRIVATE parlino_core)
parlino_warnings(parlino-startup-client)

pkg_check_modules(PARLINO_XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
target_link_libraries(bench_startup PRIVATE Qt6::Core Qt6::Quick parlino_service_launcher PkgConfig::PARLINO_XCB)
target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR}/src)
parlino_warnings(bench_startup)
target_compile_definitions(bench_startup PRIVATE
    PARLINO_APP_PATH="$<TARGET_FILE:parlino>"
    PARLINO_FLOOR_PATH="$<TARGET_FILE:parlino-floor>"
    PARLINO_CLIENT_PATH="$<TARGET_FILE:parlino-startup-client>")
add_dependencies(bench_startup parlino parlino-floor parlino-startup-client parlino-localservice)
add_dependencies(benches bench_startup)
