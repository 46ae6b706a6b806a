# Camera scanning: generated ticket pictures through the frame reader and the camera page's state.
tallivo_add_test(tst_camera_scan
    SOURCES tst_camera_scan.cpp camera_frames.h
    LIBS tallivo-app Qt6::Multimedia ZXing::ZXing)
