# The workspace case signs in against the local service, started the way the tests start it.
parlino_add_bench(bench_startup ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp
                  ${PROJECT_SOURCE_DIR}/tests/support/LocalServiceProcess.cpp)
target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_startup PRIVATE PARLINO_APP_PATH="$<TARGET_FILE:parlino>"
    PARLINO_LOCALSERVICE_PATH="$<TARGET_FILE:parlino-localservice>")
add_dependencies(bench_startup parlino parlino-localservice)
