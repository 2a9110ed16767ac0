parlino_add_bench(bench_denoiser ${CMAKE_CURRENT_LIST_DIR}/DenoiserBench.cpp)
