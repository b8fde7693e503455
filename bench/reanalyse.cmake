# Analysing a kept run again: the detector alone after a change of its band, and
# reading and reducing the sound again after a change of mode or decimation.
sonotime_benchmark(bench_reanalyse sonotime_measure sonotime_sound)
