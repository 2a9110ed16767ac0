parlino_add_bench(bench_stores ${CMAKE_CURRENT_LIST_DIR}/StoresBench.cpp)
