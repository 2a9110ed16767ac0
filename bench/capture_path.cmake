parlino_add_bench(bench_capture_path ${CMAKE_CURRENT_LIST_DIR}/CapturePathBench.cpp)
