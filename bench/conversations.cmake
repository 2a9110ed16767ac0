parlino_add_bench(bench_conversations ${CMAKE_CURRENT_LIST_DIR}/ConversationsBench.cpp)
