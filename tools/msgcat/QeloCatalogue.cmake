# qelo_message_catalogue(TARGET t SOURCE file.msgs OUTPUT path.cat [COPIES path.cat ...]
#                        [TABLE path.inc] [HEADER path.h] [ALLOW_RAW])
# Builds one XPG message catalogue from a message source with qelomsgcat.py
# (which runs gencat under LC_ALL=C.UTF-8 and fails on any complaint), and
# copies it to each COPIES path. TABLE also writes the source's message table
# (the rows of nlsMessageDef_t); HEADER the enum of its message names, which
# every record must then have. ALLOW_RAW admits unchecked records (test
# catalogues only). The target is part of the default build.
find_program(QELO_GENCAT gencat REQUIRED)
set(QELO_MSGCAT_TOOL ${CMAKE_CURRENT_LIST_DIR}/qelomsgcat.py CACHE INTERNAL "")

function(qelo_message_catalogue)
  cmake_parse_arguments(C "ALLOW_RAW" "TARGET;SOURCE;OUTPUT;TABLE;HEADER" "COPIES" ${ARGN})
  set(_flags)
  if(C_ALLOW_RAW)
    set(_flags --allow-raw)
  endif()
  if(C_TABLE)
    list(APPEND _flags --table ${C_TABLE})
  endif()
  set(_copy_cmds)
  foreach(_c ${C_COPIES})
    get_filename_component(_d ${_c} DIRECTORY)
    list(APPEND _copy_cmds COMMAND ${CMAKE_COMMAND} -E make_directory ${_d}
                           COMMAND ${CMAKE_COMMAND} -E copy ${C_OUTPUT} ${_c})
  endforeach()
  add_custom_command(
    OUTPUT ${C_OUTPUT} ${C_COPIES} ${C_TABLE}
    COMMAND ${Python3_EXECUTABLE} ${QELO_MSGCAT_TOOL} ${C_SOURCE} ${C_OUTPUT}
            --gencat ${QELO_GENCAT} ${_flags}
    ${_copy_cmds}
    DEPENDS ${C_SOURCE} ${QELO_MSGCAT_TOOL}
    COMMENT "Building message catalogue ${C_OUTPUT}"
    VERBATIM)
  set(_header_stamp)
  if(C_HEADER)
    # A command of its own: the header is rewritten only when its text
    # changes, and its stamp, not the header, tells the build that it ran.
    get_filename_component(_header_name ${C_HEADER} NAME)
    set(_header_stamp ${CMAKE_CURRENT_BINARY_DIR}/${_header_name}.stamp)
    add_custom_command(
      OUTPUT ${_header_stamp}
      BYPRODUCTS ${C_HEADER}
      COMMAND ${Python3_EXECUTABLE} ${QELO_MSGCAT_TOOL} ${C_SOURCE} --check --header ${C_HEADER}
      COMMAND ${CMAKE_COMMAND} -E touch ${_header_stamp}
      DEPENDS ${C_SOURCE} ${QELO_MSGCAT_TOOL}
      COMMENT "Generating message names ${C_HEADER}"
      VERBATIM)
  endif()
  add_custom_target(${C_TARGET} ALL DEPENDS ${C_OUTPUT} ${C_COPIES} ${C_TABLE} ${_header_stamp})
endfunction()
