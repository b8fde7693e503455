# Saving a document with an hour's run: its sound encoded at the save against encoded before it.
sonotime_benchmark(bench_save sonotime_document sonotime_sound)
