# Ten of our clients in one voice channel: a client's CPU and memory, the media server's apart.
add_executable(bench_voice_room ${CMAKE_CURRENT_LIST_DIR}/VoiceRoomBench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/voice/VoiceBenchClients.h)
add_dependencies(benches bench_voice_room)
target_link_libraries(bench_voice_room PRIVATE parlino_core parlino_service_launcher
                                               benchmark::benchmark)
target_include_directories(bench_voice_room PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(bench_voice_room PRIVATE
    PARLINO_VOICE_MODULE="$<TARGET_FILE:parlino-voice>")
add_dependencies(bench_voice_room parlino-voice parlino-localservice)
parlino_warnings(bench_voice_room)
