# The live view: the page's state and picture made on the window's thread, and one state
# handed to 100 viewers by the server.
sonotime_benchmark(bench_live_view sonotime_platform_live sonotime_display sonotime_platform_qt)
