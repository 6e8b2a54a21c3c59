# qelo_add_gtest(NAME name SOURCES a_test.cpp ... LIBS lib ... [LOCK resource])
# One GoogleTest executable, linked with the test-support library; every
# test case runs in a process of its own, because much of the product keeps
# process-wide state. The cases of a program with a LOCK run one at a time.
# Every case needs the fixture install_error_log: the installation
# directory's error log is checked to be as it was before the cases ran.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

set(_install_log_check -DLOG=${QELO_INSTALL_DIR}/qeloerror.log
                       -DNOTE=${CMAKE_BINARY_DIR}/tests/install-error-log.before
                       -P ${CMAKE_CURRENT_LIST_DIR}/InstallLogCheck.cmake)
add_test(NAME InstallErrorLog.NotedBeforeTheTests
         COMMAND ${CMAKE_COMMAND} -DSTEP=before ${_install_log_check})
add_test(NAME InstallErrorLog.AsFoundAfterTheTests
         COMMAND ${CMAKE_COMMAND} -DSTEP=after ${_install_log_check})
set_tests_properties(InstallErrorLog.NotedBeforeTheTests PROPERTIES FIXTURES_SETUP install_error_log)
set_tests_properties(InstallErrorLog.AsFoundAfterTheTests
                     PROPERTIES FIXTURES_CLEANUP install_error_log)

function(qelo_add_gtest)
  cmake_parse_arguments(T "" "NAME;LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qelo_test_support GTest::gtest GTest::gtest_main
                                            pthread)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Discovery flattens list-valued properties, so only one variable goes
  # through the environment; the source tree is compiled in.
  target_compile_definitions(${T_NAME} PRIVATE QELO_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(_props TIMEOUT 300 ENVIRONMENT "QELO_BUILD_DIR=${CMAKE_BINARY_DIR}"
             FIXTURES_REQUIRED install_error_log)
  if(T_LOCK)
    list(APPEND _props RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES ${_props})
endfunction()

# qelo_add_generator_test(NAME name GENERATOR gen.py OUTPUT table.inc)
# Runs a table generator and fails, showing the difference, when what it
# writes is not the committed table.
function(qelo_add_generator_test)
  cmake_parse_arguments(G "" "NAME;GENERATOR;OUTPUT" "" ${ARGN})
  add_test(NAME ${G_NAME}
           COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DGENERATOR=${G_GENERATOR}
                   -DTABLE=${G_OUTPUT} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/${G_NAME}.out
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/GeneratedTableCheck.cmake)
endfunction()
