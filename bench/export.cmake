# Exporting a run to a file: the 3600 passages of a one-hour pendulum run as CSV and as a workbook.
sonotime_benchmark(bench_export sonotime_export)
