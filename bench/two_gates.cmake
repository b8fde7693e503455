# Two gates on one stereo recording; the synthetic cart comes from the tests.
sonotime_benchmark(bench_two_gates sonotime_analysis)
target_include_directories(bench_two_gates PRIVATE ${PROJECT_SOURCE_DIR}/tests/analysis)
