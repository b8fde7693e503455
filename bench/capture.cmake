# The capture soak: the simulated gate through the capture thread for ten minutes
# of sound (a plain program, not a Google Benchmark: it reports one run's figures).
add_executable(capture_soak ${CMAKE_CURRENT_LIST_DIR}/capture_soak.cpp)
target_link_libraries(capture_soak PRIVATE sonotime_platform_audio)
