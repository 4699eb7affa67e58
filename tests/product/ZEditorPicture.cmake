# Opens the product's editor in the offline host through one format's view
# sequence, writes its frame and compares it with the committed picture
# byte for byte (the host writes the same bytes for the same pixels).
# -DHOST= -DFORMAT= -DMODULE= -DOUT= -DEXPECTED= [-DSCALE=] [-DSTATE=file] [-DSOFTWARE=ON]
# (SOFTWARE: the user's GPU.xml switches the OpenGL road off, so the view
# hands the host the software-drawn bitmap)
# or, for saved states, one run for them all:
# -DHOST= -DFORMAT= -DMODULE= -DNAMES=a,b,... -DSTATES=dir -DOUT=dir -DEXPECTED=dir
# (dir/editor-NAME.state loaded, OUT/editor_host_NAME.png compared with
# EXPECTED/editor_host_NAME.png)
# or, for the states user input leaves, one run for them all:
# -DHOST= -DFORMAT= -DMODULE= -DINPUT=ON -DOUT=dir -DEXPECTED=dir
# (OUT/home is the user's home, its preset folder holding one preset)
set(scale_option)
if(SCALE)
  set(scale_option --scale ${SCALE})
endif()
set(outs ${OUT})
set(expected ${EXPECTED})
if(INPUT)
  file(MAKE_DIRECTORY ${OUT})
endif()
set(state_options)
if(STATE)
  set(state_options --state ${STATE})
endif()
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
set(environment)
if(SOFTWARE)
  file(REMOVE_RECURSE ${OUT}.home)
  file(WRITE ${OUT}.home/.local/share/Pellwick/GPU.xml "<GPU Enable=\"0\"/>")
  set(environment ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME HOME=${OUT}.home)
endif()
if(INPUT)
  # A picture's name and the input its editor gets, in editor pixels at
  # the default size (the software road's test takes the same points);
  # for a menu or pop-up the picture is its window.
  set(cases
    "next-pushed|--press|366,64"
    "dice-held|--press|297,464"
    "pad-dragged|--drag|297,310:357,260"
    "units-wheel|--wheel|486,63,1"
    "menu|--wheel|171,63,-1"
    "preset|--click|366,64"
    "limit-popup|--popup|171,63"
    "limit-menu|--menu|171,63"
    "context-menu|--menu|150,120"
    "preset-window|--popup|297,62")
  file(REMOVE_RECURSE ${OUT}/home)
  # The factory folder emptied: "next" loads the one preset put here.
  file(MAKE_DIRECTORY ${OUT}/home/Documents/Pellwick/Vandrell/Factory)
  file(WRITE "${OUT}/home/Documents/Pellwick/Vandrell/Warm Room.preset" "<preset/>")
  set(environment ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME HOME=${OUT}/home)
  set(outs)
  set(expected)
  set(editor_args)
  foreach(row IN LISTS cases)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 name)
    list(GET row 1 option)
    list(GET row 2 value)
    list(APPEND outs ${OUT}/editor_host_${name}.png)
    list(APPEND expected ${EXPECTED}/editor_host_${name}.png)
    list(APPEND editor_args ${OUT}/editor_host_${name}.png ${option} ${value})
  endforeach()
else()
  set(editor_args ${outs})
endif()
execute_process(COMMAND ${environment} ${HOST} --format ${FORMAT} --module ${MODULE} ${scale_option} editor ${editor_args} ${state_options}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "vandrell-host failed: ${result}")
endif()
foreach(out want IN ZIP_LISTS outs expected)
  # VANDRELL_UPDATE_SNAPSHOTS=1 writes the goldens, as the unit tests do.
  if("$ENV{VANDRELL_UPDATE_SNAPSHOTS}" STREQUAL "1")
    file(COPY_FILE ${out} ${want})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${out} ${want} RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${out} differs from ${want}")
  endif()
endforeach()
