# One golden run (cmake -P). Runs the program with the bundled root in a fresh
# folder WORK and compares its files with those in GOLDEN; with UPDATE=ON it
# copies them into GOLDEN instead.
#
# -DSIM=program -DSCENARIO=name -DKEYS=script-in-SCRIPTS-or-empty -DFRAMES=n
# -DSCRIPTS=folder -DGOLDEN=folder -DWORK=folder [-DUPDATE=ON]
cmake_minimum_required(VERSION 3.20)

set(outputs state.json hud.svg hud.txt save.scn)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(command "${SIM}" run "${SCENARIO}" --frames ${FRAMES} --seed 1
  --state state.json --hud hud.svg --save save.scn --write-dir written)
if(KEYS)
  list(APPEND command --keys "${SCRIPTS}/${KEYS}")
endif()
execute_process(COMMAND ${command} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "karvex-sim run \"${SCENARIO}\" failed (${rc})")
endif()

if(UPDATE)
  file(MAKE_DIRECTORY "${GOLDEN}")
  foreach(f IN LISTS outputs)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${WORK}/${f}" "${GOLDEN}/${f}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  message(STATUS "golden files of \"${SCENARIO}\" rewritten in ${GOLDEN}")
  return()
endif()

# The state is one long line: the diff shown breaks both texts after each
# comma so that it points at the values that changed.
function(show_diff expected actual)
  find_program(DIFF diff)
  if(NOT DIFF)
    message("  (no diff program: compare ${expected} with ${actual})")
    return()
  endif()
  set(label_expected "${expected}")
  set(label_actual "${actual}")
  if(expected MATCHES "\\.json$")
    foreach(side expected actual)
      file(READ "${${side}}" text)
      string(REPLACE "," ",\n" text "${text}")
      file(WRITE "${WORK}/${side}.lines" "${text}")
      set(${side} "${WORK}/${side}.lines")
    endforeach()
  endif()
  execute_process(COMMAND "${DIFF}" -u --label "${label_expected}" --label "${label_actual}"
    "${expected}" "${actual}" OUTPUT_VARIABLE out)
  message("${out}")
endfunction()

set(differ)
foreach(f IN LISTS outputs)
  if(NOT EXISTS "${GOLDEN}/${f}")
    list(APPEND differ ${f})
    message("${GOLDEN}/${f} is missing")
    continue()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${GOLDEN}/${f}" "${WORK}/${f}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differ ${f})
    message("--- ${f} differs from ${GOLDEN}/${f}:")
    show_diff("${GOLDEN}/${f}" "${WORK}/${f}")
  endif()
endforeach()
if(differ)
  list(JOIN differ ", " differ)
  message(FATAL_ERROR "\"${SCENARIO}\": ${differ} differ from the golden files. If the change was meant, "
    "rewrite them with 'cmake --build <build> --target golden-update' and say why in the commit.")
endif()
