# One paint of the level-crossing display into the screen's off-screen image.
sonotime_benchmark(bench_display_paint sonotime_platform_display)
