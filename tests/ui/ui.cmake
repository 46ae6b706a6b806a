# Real-window tests: the program under Xvfb, driven through the accessibility tree (AT-SPI) and
# real X input (xdotool) against the demo server. Registered where their tools are installed
# (scripts/install-deps installs them); label "ui", so `ctest -LE ui` leaves them out.
find_program(TALLIVO_UI_PYTHON python3)
find_program(TALLIVO_UI_XVFB Xvfb)
find_program(TALLIVO_UI_XDOTOOL xdotool)
find_program(TALLIVO_UI_DBUS dbus-daemon)
find_program(TALLIVO_UI_KEYRING gnome-keyring-daemon)
set(tallivo_ui_missing "")
foreach(tool TALLIVO_UI_PYTHON TALLIVO_UI_XVFB TALLIVO_UI_XDOTOOL TALLIVO_UI_DBUS TALLIVO_UI_KEYRING)
    if(NOT ${tool})
        list(APPEND tallivo_ui_missing ${tool})
    endif()
endforeach()
if(NOT EXISTS /usr/libexec/at-spi-bus-launcher)
    list(APPEND tallivo_ui_missing at-spi-bus-launcher)
endif()
# The driver's accessibility client needs Debian's own interpreter with python3-pyatspi.
execute_process(COMMAND /usr/bin/python3 -c "import pyatspi"
                RESULT_VARIABLE tallivo_ui_no_pyatspi OUTPUT_QUIET ERROR_QUIET)
if(NOT tallivo_ui_no_pyatspi EQUAL 0)
    list(APPEND tallivo_ui_missing python3-pyatspi)
endif()

if(tallivo_ui_missing)
    message(STATUS "Real-window tests left out; missing: ${tallivo_ui_missing}")
else()
    add_test(NAME tst_ui_real_window
             COMMAND ${TALLIVO_UI_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/ui_tests.py
                     --app $<TARGET_FILE:tallivo-scanner>
                     --server $<TARGET_FILE:tallivo-demo-server>)
    set_tests_properties(tst_ui_real_window PROPERTIES
        LABELS ui TIMEOUT 900 ENVIRONMENT "TZ=UTC")
endif()
