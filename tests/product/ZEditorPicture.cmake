# Opens the product's editor in the offline host through one format's view
# sequence, writes its frame and compares it with the committed picture
# byte for byte (the host writes the same bytes for the same pixels).
# -DHOST= -DFORMAT= -DMODULE= -DOUT= -DEXPECTED= [-DSCALE=]
set(scale_option)
if(SCALE)
  set(scale_option --scale ${SCALE})
endif()
execute_process(COMMAND ${HOST} --format ${FORMAT} --module ${MODULE} ${scale_option} editor ${OUT}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "vandrell-host failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${OUT} differs from ${EXPECTED}")
endif()
