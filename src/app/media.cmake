# The result sounds, the camera and the frame reader through a plug-in that carries Qt Multimedia and
# ZXing-cpp, so that the program loads them at the first result sound or camera start instead of at
# every start. The plug-in sits in the plug-in folder (plugins.cmake), beside the print plug-in.
# The interfaces the plug-in hands out are in platform/; media/ puts the camera's, the reader's and
# the sounds' Qt parts together behind them.
# tallivo-qt-media is what the plug-in is made of, a library of its own that tallivo-app passes on
# for the tests that drive its classes directly; the program does not refer to it, so neither it nor
# its libraries are linked into the program (which links with --as-needed).
target_sources(tallivo-app PRIVATE
    platform/frame_reader.h platform/result_sound_player.h platform/media_plugin.h)

add_library(tallivo-qt-media STATIC
    camera/scan_image.h camera/scan_image.cpp
    camera/barcode_reader.h camera/barcode_reader.cpp
    camera/frame_scanner.h camera/frame_scanner.cpp
    feedback/sound_effect_player.h feedback/sound_effect_player.cpp
    platform/frame_reader.h platform/result_sound_player.h platform/media_plugin.h
    platform/qt_camera.h platform/qt_camera.cpp
    media/qt_media.h media/qt_media.cpp)
target_include_directories(tallivo-qt-media PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/camera ${CMAKE_CURRENT_SOURCE_DIR}/feedback
    ${CMAKE_CURRENT_SOURCE_DIR}/platform)
target_link_libraries(tallivo-qt-media
    PUBLIC tallivo-core Qt6::Multimedia ZXing::ZXing
    PRIVATE tallivo_warnings)
# ZXing-cpp 1.4 announces that Result::text() becomes UTF-8; take that form now.
target_compile_definitions(tallivo-qt-media PUBLIC ZX_USE_UTF8)
target_link_libraries(tallivo-app PUBLIC tallivo-qt-media)

add_library(tallivo-media MODULE media/qt_media_plugin.cpp platform/media_plugin.h)
target_link_libraries(tallivo-media PRIVATE tallivo-qt-media tallivo_warnings)
target_link_options(tallivo-media PRIVATE LINKER:--as-needed)
set_target_properties(tallivo-media PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${_tallivo_plugin_dir_from_program}
    INSTALL_RPATH "")
