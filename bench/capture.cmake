# The capture soak: the simulated gate through the capture thread for ten minutes
# of sound (a plain program, not a Google Benchmark: it reports one run's figures).
add_executable(capture_soak ${CMAKE_CURRENT_LIST_DIR}/capture_soak.cpp)
target_link_libraries(capture_soak PRIVATE sonotime_platform_audio CLI11::CLI11)

if(SONOTIME_BUILD_TESTS)
    # A stray argument must stop the soak before it starts (a short soak would pass).
    add_test(NAME CaptureSoakRefusesAStrayArgument COMMAND capture_soak --minutes 0.01 stray)
    set_tests_properties(CaptureSoakRefusesAStrayArgument PROPERTIES WILL_FAIL TRUE)
endif()

# The clock calibration on a virtual sound card with a known offset (a plain program: it
# reports the figures of one long run).
add_executable(clock_rig ${CMAKE_CURRENT_LIST_DIR}/clock_rig.cpp
    ${PROJECT_SOURCE_DIR}/tests/platform/PacedPipeWriter.cpp
    ${PROJECT_SOURCE_DIR}/tests/platform/PulseAudioServer.cpp)
target_include_directories(clock_rig PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(clock_rig PRIVATE sonotime_platform_audio CLI11::CLI11)
