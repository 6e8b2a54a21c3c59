# qelo_add_gtest(NAME name SOURCES a_test.cpp ... LIBS lib ... [LOCK resource])
# One GoogleTest executable, linked with the test-support library; every
# test case runs in a process of its own, because much of the product keeps
# process-wide state. The cases of a program with a LOCK run one at a time.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

function(qelo_add_gtest)
  cmake_parse_arguments(T "" "NAME;LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qelo_test_support GTest::gtest GTest::gtest_main
                                            pthread)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Discovery flattens list-valued properties, so only one variable goes
  # through the environment; the source tree is compiled in.
  target_compile_definitions(${T_NAME} PRIVATE QELO_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(_props TIMEOUT 300 ENVIRONMENT "QELO_BUILD_DIR=${CMAKE_BINARY_DIR}")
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
           COMMAND sh -c "\"$0\" \"$1\" | diff -u \"$2\" -"
                   ${Python3_EXECUTABLE} ${G_GENERATOR} ${G_OUTPUT})
endfunction()
