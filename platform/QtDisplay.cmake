# The view's display on Qt: screen paints into the backing store, printing, the clipboard.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport)
add_library(sonotime_platform_display STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ClipboardText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DisplayOutput.cpp
)
target_include_directories(sonotime_platform_display PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sonotime_platform_display PUBLIC sonotime_display sonotime_export
    sonotime_platform_qt Qt6::Widgets Qt6::PrintSupport)
