# An experiment's results and fits recomputed from a run's tables.
sonotime_benchmark(bench_results sonotime_analysis)
