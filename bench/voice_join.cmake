# Join to first received audio through the local service's media server on loopback.
# Our clients load the media stack from the module, as the app does: no voice engine linked in.
add_executable(bench_voice_join ${CMAKE_CURRENT_LIST_DIR}/VoiceJoinBench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/voice/VoiceBenchClients.h)
add_dependencies(benches bench_voice_join)
target_link_libraries(bench_voice_join PRIVATE parlino_core parlino_service_launcher
                                               benchmark::benchmark)
parlino_warnings(bench_voice_join)
target_include_directories(bench_voice_join PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(bench_voice_join PRIVATE PARLINO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PARLINO_VOICE_MODULE="$<TARGET_FILE:parlino-voice>")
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
