parlino_add_bench(bench_startup ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
target_compile_definitions(bench_startup PRIVATE PARLINO_APP_PATH="$<TARGET_FILE:parlino>")
add_dependencies(bench_startup parlino)
