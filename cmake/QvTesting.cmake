# Test binaries are registered with ctest one each, so that ctest's summary counts binaries and each binary's
# own output lists its cases. They run offscreen with a bound on their time.
function(_qv_register_test name timeout labels)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT timeout)
    set(timeout 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS "${labels}"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# qv_add_gtest(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s]): a GoogleTest binary.
function(qv_add_gtest)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  _qv_register_test(${ARG_NAME} "${ARG_TIMEOUT}" "${ARG_LABELS}")
endfunction()
