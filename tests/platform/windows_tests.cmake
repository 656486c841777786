# The platform layer's tests on Windows. In a cross build they run under Wine: ctest's fixtures make a fresh
# prefix in the build folder with its own wineserver, and map COM5 to a Linux bootloader simulator's
# pseudo-terminal and COM6 to one whose simulator is stopped (a peer that never reads).
set(QV_LINUX_BOOTLOADER_SIM "${PROJECT_SOURCE_DIR}/build/sim/bootloader/bootloader-sim"
    CACHE FILEPATH "The Linux build's bootloader-sim, the far end of the COM ports under Wine")

qv_add_gtest(NAME platform_network_tcp_client_test SOURCES network/tcp_client_test.cpp network/loopback_peer_win32.cpp
             LIBS qv_platform)
qv_add_gtest(NAME platform_serial_enumeration_test
             SOURCES serial/port_enumeration_win32_test.cpp serial/port_names_test.cpp serial/port_details_test.cpp
                     serial/port_details_win32_test.cpp LIBS qv_platform)
qv_add_gtest(NAME platform_serial_port_test SOURCES serial/serial_port_win32_test.cpp LIBS qv_platform)
qv_add_gtest(NAME platform_text_test SOURCES text/text_test.cpp LIBS qv_platform_base)
qv_add_gtest(NAME platform_files_test SOURCES files/files_test.cpp files/files_win32_test.cpp files/long_path_test.cpp
             files/windows_path_win32_test.cpp files/file_access_test.cpp files/file_access_win32_test.cpp LIBS qv_platform)
qv_add_gtest(NAME platform_settings_test SOURCES settings/settings_ini_test.cpp settings/settings_store_win32_test.cpp
             LIBS qv_platform_base)
qv_add_gtest(NAME platform_files_sha256_test SOURCES files/sha256_test.cpp LIBS qv_platform_base)
qv_add_gtest(NAME platform_console_test SOURCES console/console_win32_test.cpp console/console_close_test.cpp console/console_text_test.cpp
                                                  process/thread_priority_test.cpp
                                                  console/program_arguments_test.cpp
             LIBS qv_platform_base)
qv_add_gtest(NAME platform_third_party_test SOURCES third_party_test.cpp LIBS qv_json qv_cli11)
set(_qv_windows_tests platform_network_tcp_client_test platform_serial_enumeration_test platform_serial_port_test
    platform_text_test platform_files_test platform_settings_test platform_files_sha256_test platform_console_test
    platform_third_party_test)
set(_qv_com_tests platform_serial_enumeration_test platform_serial_port_test)

if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

set(_qv_prefix ${CMAKE_BINARY_DIR}/wineprefix)
set(_qv_fixture ${CMAKE_CURRENT_SOURCE_DIR}/wine_fixture.sh)
add_test(NAME wine_prefix_up COMMAND bash ${_qv_fixture} prefix-up ${_qv_prefix})
add_test(NAME wine_prefix_down COMMAND bash ${_qv_fixture} prefix-down ${_qv_prefix})
add_test(NAME wine_com_up COMMAND bash -c "bash '${_qv_fixture}' com-up '${_qv_prefix}' \
'${QV_LINUX_BOOTLOADER_SIM}' com5 && bash '${_qv_fixture}' com-up '${_qv_prefix}' \
'${QV_LINUX_BOOTLOADER_SIM}' com6 stalled")
add_test(NAME wine_com_down COMMAND bash -c "bash '${_qv_fixture}' com-down '${_qv_prefix}' com5; \
bash '${_qv_fixture}' com-down '${_qv_prefix}' com6")
set_tests_properties(wine_prefix_up PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 360)
set_tests_properties(wine_prefix_down PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 90)
set_tests_properties(wine_com_up PROPERTIES FIXTURES_SETUP wine_com FIXTURES_REQUIRED wine_prefix TIMEOUT 60)
set_tests_properties(wine_com_down PROPERTIES FIXTURES_CLEANUP wine_com FIXTURES_REQUIRED wine_prefix TIMEOUT 60)

# Wine without a display, quiet, in the prefix above; the tests share one wineserver, one at a time.
foreach(_test IN LISTS _qv_windows_tests)
  set_tests_properties(${_test} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${_qv_prefix};WINEDEBUG=-all"
    ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:"
    FIXTURES_REQUIRED wine_prefix
    RESOURCE_LOCK wine_prefix
    LABELS wine)
endforeach()
foreach(_test IN LISTS _qv_com_tests)
  set_tests_properties(${_test} PROPERTIES FIXTURES_REQUIRED "wine_prefix;wine_com")
endforeach()
