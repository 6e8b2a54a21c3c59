# Test-only stand-ins of the API library for the loader tests, each built as
# libApiQX64.so in a directory of its own under <build>/tests/apifake/:
#   full/         all 44 functions
#   lacks_<name>/ every function but <name> (renamed away at compile time)
# The tests put one directory on the loader's search path at a time.
set(_api_fake_src ${CMAKE_CURRENT_LIST_DIR}/api_fake_library.cpp)
set(_api_fake_root ${CMAKE_BINARY_DIR}/tests/apifake)

function(_api_fake_library variant)
  set(_t api_fake_${variant})
  add_library(${_t} SHARED ${_api_fake_src})
  target_include_directories(${_t} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${_t} PRIVATE ${ARGN})
  set_target_properties(${_t} PROPERTIES
    OUTPUT_NAME ApiQX64
    LIBRARY_OUTPUT_DIRECTORY ${_api_fake_root}/${variant})
  if(TARGET agents_common_tests)
    add_dependencies(agents_common_tests ${_t})
  endif()
endfunction()

_api_fake_library(full)
foreach(_name zpmBeginGetData zpmInitEx zpmUpdateObj)
  _api_fake_library(lacks_${_name} ${_name}=${_name}_left_out)
endforeach()

# The round-trip test runs against the stand-in server library and its admin
# tool when the tree has them.
if(EXISTS ${CMAKE_SOURCE_DIR}/standin/api/CMakeLists.txt AND TARGET agents_common_tests)
  add_dependencies(agents_common_tests ApiQX64 vaultrix-admin)
endif()
