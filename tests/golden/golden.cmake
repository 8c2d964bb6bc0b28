# Golden runs: each bundled demo is flown with a fixed seed and frame count
# and what it writes (world state, HUD picture and text, saved scenario) must
# equal, byte for byte, the files kept in tests/golden/<run>/.
#
#   ctest --test-dir build -R golden            compare
#   cmake --build build --target golden-update  rewrite the kept files from
#                                               this build (only for a change
#                                               that was meant)

set(KARVEX_GOLDEN_DIR ${CMAKE_CURRENT_LIST_DIR})

# name | scenario | key script in root/Scripts ("" for none) | frames
set(KARVEX_GOLDEN_RUNS
  "demo|Karvex Demo|flight-demo.keys|300"
  "jump|Karvex Jump|jump-demo.keys|255"
  "yard|Karvex Yard|yard-demo.keys|100"
  "crew|Karvex Crew|crew-demo.keys|140"
  "cargo|Karvex Cargo|cargo-demo.keys|80")

set(KARVEX_GOLDEN_UPDATE_COMMANDS)
foreach(run IN LISTS KARVEX_GOLDEN_RUNS)
  string(REPLACE "|" ";" fields "${run}")
  list(GET fields 0 name)
  list(GET fields 1 scenario)
  list(GET fields 2 keys)
  list(GET fields 3 frames)
  set(args
    -DSIM=$<TARGET_FILE:karvex-sim>
    -DSCENARIO=${scenario}
    -DKEYS=${keys}
    -DFRAMES=${frames}
    -DSCRIPTS=${CMAKE_SOURCE_DIR}/root/Scripts
    -DGOLDEN=${KARVEX_GOLDEN_DIR}/${name}
    -DWORK=${CMAKE_BINARY_DIR}/golden/${name})
  add_test(NAME golden.${name} COMMAND ${CMAKE_COMMAND} ${args} -P ${KARVEX_GOLDEN_DIR}/run_golden.cmake)
  set_tests_properties(golden.${name} PROPERTIES TIMEOUT 300)
  list(APPEND KARVEX_GOLDEN_UPDATE_COMMANDS
    COMMAND ${CMAKE_COMMAND} ${args} -DUPDATE=ON -P ${KARVEX_GOLDEN_DIR}/run_golden.cmake)
endforeach()

add_custom_target(golden-update ${KARVEX_GOLDEN_UPDATE_COMMANDS}
  DEPENDS karvex-sim Karvex
  COMMENT "Rewriting the golden files in ${KARVEX_GOLDEN_DIR}"
  VERBATIM)
