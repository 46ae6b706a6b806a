# Camera scanning: generated ticket pictures through the frame reader and the camera page's state.
tallivo_add_test(tst_camera_scan
    SOURCES tst_camera_scan.cpp
    LIBS tallivo-app Qt6::Multimedia ZXing::ZXing)
# The program's sounds, camera and frame reader, loaded from the media plug-in.
tallivo_add_test(tst_media_plugin
    SOURCES tst_media_plugin.cpp plugin_files.h
    LIBS tallivo-app Qt6::Multimedia ZXing::ZXing)
target_compile_definitions(tst_media_plugin PRIVATE
    TALLIVO_MEDIA_PLUGIN="$<TARGET_FILE:tallivo-media>")
add_dependencies(tst_media_plugin tallivo-media)
