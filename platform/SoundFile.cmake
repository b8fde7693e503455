# Recordings themselves are read by sonotime_sound (sound/).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# The live run's sound kept in a WAV file, written beside the capture thread.
# A kept run's channel written out as a sound file of its own.
add_library(sonotime_platform_keep
    ${CMAKE_CURRENT_LIST_DIR}/KeptRecording.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleRing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundChannelFile.cpp
)
target_include_directories(sonotime_platform_keep PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sonotime_platform_keep PUBLIC sonotime_measure sonotime_sound
    PkgConfig::SNDFILE)

# How sure each crossing time is, read from a run's sound again.
add_library(sonotime_platform_crossings
    ${CMAKE_CURRENT_LIST_DIR}/SoundCrossingUncertainty.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunCrossingUncertainty.cpp
)
target_include_directories(sonotime_platform_crossings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sonotime_platform_crossings PUBLIC sonotime_analysis
    sonotime_sound sonotime_document)
