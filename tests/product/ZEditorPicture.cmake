# Opens the product's editor in the offline host through one format's view
# sequence, writes its frame and compares it with the committed picture
# byte for byte (the host writes the same bytes for the same pixels).
# -DHOST= -DFORMAT= -DMODULE= -DOUT= -DEXPECTED= [-DSCALE=]
# or, for saved states, one run for them all:
# -DHOST= -DFORMAT= -DMODULE= -DNAMES=a,b,... -DSTATES=dir -DOUT=dir -DEXPECTED=dir
# (dir/editor-NAME.state loaded, OUT/editor_host_NAME.png compared with
# EXPECTED/editor_host_NAME.png)
set(scale_option)
if(SCALE)
  set(scale_option --scale ${SCALE})
endif()
set(outs ${OUT})
set(expected ${EXPECTED})
set(state_options)
if(NAMES)
  string(REPLACE "," ";" names "${NAMES}")
  file(MAKE_DIRECTORY ${OUT})
  set(outs)
  set(expected)
  foreach(name IN LISTS names)
    list(APPEND outs ${OUT}/editor_host_${name}.png)
    list(APPEND expected ${EXPECTED}/editor_host_${name}.png)
    list(APPEND state_options --state ${STATES}/editor-${name}.state)
  endforeach()
endif()
execute_process(COMMAND ${HOST} --format ${FORMAT} --module ${MODULE} ${scale_option} editor ${outs} ${state_options}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "vandrell-host failed: ${result}")
endif()
foreach(out want IN ZIP_LISTS outs expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${out} ${want} RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${out} differs from ${want}")
  endif()
endforeach()
