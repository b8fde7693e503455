# One paint of the level-crossing display by a window of its own, into its backing store.
sonotime_benchmark(bench_display_paint sonotime_platform_display)
