parlino_add_bench(bench_hub_events ${CMAKE_CURRENT_LIST_DIR}/HubEventsBench.cpp)
