# A channel of 10,000 messages on screen against the same view on an empty channel.
parlino_add_bench(bench_timeline_memory ${CMAKE_CURRENT_LIST_DIR}/TimelineMemoryBench.cpp)
