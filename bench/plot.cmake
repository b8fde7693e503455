# Rendering a long signal through the Qt drawing surface.
sonotime_benchmark(bench_plot_render sonotime_plot sonotime_platform_qt)
