# Join to first received audio through the local service's media server on loopback.
parlino_add_bench(bench_voice_join ${CMAKE_CURRENT_LIST_DIR}/VoiceJoinBench.cpp)
target_link_libraries(bench_voice_join PRIVATE parlino_service_launcher)
target_include_directories(bench_voice_join PRIVATE ${PROJECT_SOURCE_DIR}/tests/integration/voice)
target_compile_definitions(bench_voice_join PRIVATE PARLINO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_voice_join parlino-localservice)
