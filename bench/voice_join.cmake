# Join to first received audio through the local service's media server on loopback.
parlino_add_bench(bench_voice_join ${CMAKE_CURRENT_LIST_DIR}/VoiceJoinBench.cpp)
target_link_libraries(bench_voice_join PRIVATE parlino_service_launcher)
target_include_directories(bench_voice_join PRIVATE ${PROJECT_SOURCE_DIR}/tests/integration/voice)
target_compile_definitions(bench_voice_join PRIVATE PARLINO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_voice_join parlino-localservice)

# The first voice action's own cost: the module loaded into a program linked as the client is.
qt_add_executable(parlino-media-load ${CMAKE_CURRENT_LIST_DIR}/media_load/main.cpp)
target_link_libraries(parlino-media-load PRIVATE parlino_core)
target_compile_definitions(parlino-media-load PRIVATE
    PARLINO_VOICE_MODULE="$<TARGET_FILE:parlino-voice>")
parlino_warnings(parlino-media-load)
target_compile_definitions(bench_voice_join PRIVATE
    PARLINO_MEDIA_LOAD_PATH="$<TARGET_FILE:parlino-media-load>")
add_dependencies(bench_voice_join parlino-media-load parlino-voice)
