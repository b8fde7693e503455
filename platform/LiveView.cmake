# The live view: its web server (Qt Network, on a thread of its own) and the QR code of its
# address (libqrencode).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Network)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
find_package(ZLIB REQUIRED)
add_library(sonotime_platform_live STATIC
    ${CMAKE_CURRENT_LIST_DIR}/LiveViewServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QrCodeImage.cpp
)
target_include_directories(sonotime_platform_live PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sonotime_platform_live PUBLIC Qt6::Core Qt6::Gui Qt6::Network
    PRIVATE PkgConfig::QRENCODE ZLIB::ZLIB)
