# Opening a document of eight one-hour runs (long_fixture's, made on the fly): every sound
# decoded at open against its header alone at open and the decoding in the background after it.
sonotime_benchmark(bench_open sonotime_document)
add_dependencies(bench_open long_fixture)
target_compile_definitions(bench_open PRIVATE LONG_FIXTURE="$<TARGET_FILE:long_fixture>")
