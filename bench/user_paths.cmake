# The paths a user waits on, driven through the program's window, against floors measured in the
# same run: bench_user_paths scan|search|held|start|scroll|gaps. bench_floor_window is the floor
# program.
qt_add_executable(bench_floor_window floor/floor_window_main.cpp)
qt_add_resources(bench_floor_window "bench_floor_qml" PREFIX "/bench" BASE floor
    FILES floor/FloorWindow.qml)
target_link_libraries(bench_floor_window PRIVATE Qt6::Quick Qt6::QuickControls2 bench_support
    tallivo_warnings)

qt_add_executable(bench_user_paths
    user_paths/main.cpp user_paths/user_paths.h
    user_paths/app_window.h user_paths/app_window.cpp
    user_paths/search_screen.h user_paths/search_screen.cpp
    user_paths/scan_path.cpp user_paths/search_path.cpp user_paths/scroll_path.cpp
    user_paths/search_frame_gaps.cpp
    user_paths/cold_start.cpp user_paths/held_memory.cpp)
qt_add_resources(bench_user_paths "bench_user_paths_qml" PREFIX "/bench" BASE floor
    FILES floor/FloorWindow.qml floor/FloorList.qml)
target_link_libraries(bench_user_paths PRIVATE tallivo-app tallivo-appplugin tallivo-demo
    tallivo-fixtures bench_window bench_guest_support nlohmann_json::nlohmann_json
    tallivo_warnings)
# The cold start runs these; build them with it.
add_dependencies(bench_user_paths bench_floor_window tallivo-scanner)
