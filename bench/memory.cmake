# The long recordings and documents the window's memory is measured with
# (scripts/measure-memory.sh), made on the fly (a plain program, not a Google Benchmark).
add_executable(long_fixture ${CMAKE_CURRENT_LIST_DIR}/long_fixture.cpp)
target_link_libraries(long_fixture PRIVATE sonotime_document sonotime_sound CLI11::CLI11)
