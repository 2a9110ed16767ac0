# The workspace case signs in against the local service, started the way the tests start it.
parlino_add_bench(bench_startup ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
target_link_libraries(bench_startup PRIVATE parlino_service_launcher)
target_compile_definitions(bench_startup PRIVATE PARLINO_APP_PATH="$<TARGET_FILE:parlino>")
add_dependencies(bench_startup parlino parlino-localservice)
