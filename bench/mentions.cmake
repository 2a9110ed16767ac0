parlino_add_bench(bench_mentions ${CMAKE_CURRENT_LIST_DIR}/MentionsBench.cpp)
