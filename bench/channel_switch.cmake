# Click to first frame on a channel whose messages the store already holds, against the local
# service on loopback holding back its reload answer.
parlino_add_bench(bench_channel_switch ${CMAKE_CURRENT_LIST_DIR}/ChannelSwitchBench.cpp)
target_link_libraries(bench_channel_switch PRIVATE parlino_service_launcher)
add_dependencies(bench_channel_switch parlino-localservice)
