# What the door hears and sees after a result: the two sounds (made by
# feedback/sounds/make_result_sounds.py), the screen tint, and the player of the sounds, which the
# media plug-in makes (media.cmake).
target_sources(tallivo-app PRIVATE
    feedback/result_feedback.h feedback/result_feedback.cpp)
qt_target_qml_sources(tallivo-app QML_FILES feedback/ResultTint.qml feedback/ResultIcon.qml)
qt_add_resources(tallivo-app "tallivo_sounds" PREFIX "/sounds" BASE feedback/sounds FILES
    feedback/sounds/result_success.wav
    feedback/sounds/result_failure.wav)
target_include_directories(tallivo-app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/feedback)
