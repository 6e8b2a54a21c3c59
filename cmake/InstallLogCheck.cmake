# cmake -DLOG=path -DNOTE=path -DSTEP=before|after -P InstallLogCheck.cmake
# The tests hand the installation directory's error log back as they found
# it: "before" notes its length (or that there is none) ahead of every
# test, "after" fails when it differs once they have all run, and shows
# what was left.
if(EXISTS ${LOG})
  file(SIZE ${LOG} _now)
else()
  set(_now none)
endif()
if(STEP STREQUAL "before")
  file(WRITE ${NOTE} ${_now})
  return()
endif()
file(READ ${NOTE} _before)
if(NOT _now STREQUAL _before)
  set(_tail "")
  if(EXISTS ${LOG})
    file(STRINGS ${LOG} _lines)
    list(LENGTH _lines _n)
    math(EXPR _from "${_n} - 20")
    if(_from LESS 0)
      set(_from 0)
    endif()
    list(SUBLIST _lines ${_from} 20 _last)
    list(JOIN _last "\n" _tail)
  endif()
  message(FATAL_ERROR "the tests changed ${LOG}: length ${_before} before them, ${_now} after.\n"
                      "A test that makes the product write there holds a qelotest::InstallLogLease.\n"
                      "${_tail}")
endif()
