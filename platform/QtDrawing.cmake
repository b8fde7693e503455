# The drawing surface on Qt: QImage, QPrinter and file outputs (PNG, SVG, PDF).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Svg)
add_library(sonotime_platform_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/QtDrawingTools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtDrawingSurface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShapeStamp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextPictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawingFiles.cpp
)
target_include_directories(sonotime_platform_qt PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sonotime_platform_qt PUBLIC sonotime_plot Qt6::Core Qt6::Gui Qt6::Svg
    Qt6::PrintSupport)
