parlino_add_bench(bench_members ${CMAKE_CURRENT_LIST_DIR}/MembersBench.cpp)
