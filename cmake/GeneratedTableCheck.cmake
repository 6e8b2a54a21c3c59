# cmake -DPYTHON=path -DGENERATOR=gen.py -DTABLE=table.inc -DOUT=path -P GeneratedTableCheck.cmake
# Runs a table generator, its output into OUT, and fails, showing the
# difference, when that is not the committed table. Every program runs as
# itself, without a shell.
execute_process(COMMAND ${PYTHON} ${GENERATOR} OUTPUT_FILE ${OUT} RESULT_VARIABLE _generated)
if(NOT _generated EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${_generated}")
endif()
execute_process(COMMAND diff -u ${TABLE} ${OUT} RESULT_VARIABLE _same)
if(NOT _same EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} does not write the committed ${TABLE}")
endif()
