# One paint of the level-crossing display by a window of its own, into its backing store, of a
# fast gate and of the simulated gate of a live demo run.
sonotime_benchmark(bench_display_paint sonotime_platform_display sonotime_platform_audio)
