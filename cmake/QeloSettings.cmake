# Fixed paths of the product are build settings. The defaults are the
# product's own; the test build points them into the build tree so that tests
# run without root and without touching /opt. The installation directory is
# compiled in and is where the install puts the product (cmake/QeloInstall.cmake).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/opt/ostrel/rvk/client" CACHE PATH "Install prefix" FORCE)
endif()
set(QELO_INSTALL_DIR "${CMAKE_INSTALL_PREFIX}/oracle/bin64" CACHE STRING
    "Installation directory: libvel.so, the utilities, options file, catalogue, error log")
set(QELO_ZPMI_DIR_DEFAULT "/opt/ostrel/rvk/client/api/bin64" CACHE STRING
    "Default directory of the server client API (option ZPMI_DIR)")
set(QELO_PROXY_COPY_LIB "/usr/lib/sparcv9/libQeloPC64.so" CACHE STRING
    "Absolute path of the proxy-copy library loaded by sbtinit when present")
set(QELO_TMP_PREFIX "/tmp/QELO." CACHE STRING
    "Prefix of the API set-up's temporary program-name file")
set(QELO_TTY_DEVICE "/dev/tty" CACHE STRING
    "Terminal the utilities read passwords from")

string(TIMESTAMP QELO_BUILD_DATE_TEXT "%b %d %Y")
string(TIMESTAMP QELO_BUILD_TIME_TEXT "%H:%M:%S")

set(QELO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/qelo_build_config.h.in
               ${QELO_GENERATED_DIR}/qelo_build_config.h @ONLY)
