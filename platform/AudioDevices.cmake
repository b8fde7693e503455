# Capture devices: the sound card through PortAudio, a recording replayed at the
# pace of real time, and a simulated gate (no Qt).
find_package(PkgConfig REQUIRED)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
# The sound server's default source names the card behind the system's default input.
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
add_library(sonotime_platform_audio
    ${CMAKE_CURRENT_LIST_DIR}/AudioSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PacedDevice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PortAudioDevice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RealtimeScheduling.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordingDevice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimulatedGate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimulatedGateDevice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimulatedRamp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundServerSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SystemClockStatus.cpp
)
target_include_directories(sonotime_platform_audio PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sonotime_platform_audio PUBLIC
    sonotime_measure sonotime_sound PkgConfig::PORTAUDIO)
target_link_libraries(sonotime_platform_audio PRIVATE PkgConfig::PULSE)
