# The whole path of `analyze`: a recording read, reduced, detected and its table written.
sonotime_benchmark(bench_analyze sonotime_cli_commands sonotime_platform_audio)
