# Attachment transfers against the local service on loopback: time and what they add to the
# client's peak resident memory.
parlino_add_bench(bench_transfer ${CMAKE_CURRENT_LIST_DIR}/TransferBench.cpp)
target_link_libraries(bench_transfer PRIVATE parlino_service_launcher)
add_dependencies(bench_transfer parlino-localservice)
