# Fuzz targets, one per input format (tests/fuzz/seeds.txt lists them).
# With KARVEX_FUZZ (Clang) each is a libFuzzer program whose whole code, host
# and module included, carries the fuzzer's coverage and the address and
# undefined-behaviour sanitizers. Without it each target is built with a
# replay main and run by CTest over its corpus and seeds.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/seeds.txt KARVEX_FUZZ_LINES REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/seeds.txt)
set(KARVEX_FUZZ_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/fuzz_support.cpp ${CMAKE_CURRENT_LIST_DIR}/crew_support.cpp)

if(KARVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KARVEX_FUZZ needs Clang (libFuzzer): configure with CXX=clang++")
  endif()
  set(KARVEX_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_library(karvex_fuzz_host OBJECT ${KARVEX_HOST_SRC} ${KARVEX_ADDONS_SRC} ${KARVEX_FUZZ_SUPPORT})
  target_include_directories(karvex_fuzz_host PRIVATE ${KARVEX_MODULE_INCLUDE} ${CMAKE_SOURCE_DIR}/headless
    ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(karvex_fuzz_host PRIVATE KARVEX_ROOT_FROM_PROGRAM="${KARVEX_ROOT_FROM_PROGRAM}"
    KARVEX_SOURCE_ROOT="${CMAKE_SOURCE_DIR}/root")
  target_compile_options(karvex_fuzz_host PRIVATE ${KARVEX_FUZZ_FLAGS})
  add_library(karvex_fuzz_module OBJECT ${KARVEX_MODULE_SRC})
  target_include_directories(karvex_fuzz_module PRIVATE ${KARVEX_MODULE_INCLUDE})
  target_compile_options(karvex_fuzz_module PRIVATE -fno-exceptions ${KARVEX_FUZZ_FLAGS})
  add_custom_target(karvex-fuzz)  # every fuzz program
  # The run target's program loads the vessel module as karvex-sim does, from
  # modules/ beside it: there a build of the module that takes the host from
  # the fuzz program itself, which exports it.
  add_library(karvex_fuzz_run_module MODULE ${KARVEX_MODULE_SRC})
  set_target_properties(karvex_fuzz_run_module PROPERTIES PREFIX "" OUTPUT_NAME Karvex
    POSITION_INDEPENDENT_CODE ON LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fuzz-run/modules)
  target_include_directories(karvex_fuzz_run_module PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(karvex_fuzz_run_module PRIVATE -fno-exceptions ${KARVEX_FUZZ_FLAGS})
  target_link_options(karvex_fuzz_run_module PRIVATE -fsanitize=address,undefined)
  set(KARVEX_FUZZ_RUN_PROGRAM ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fuzz-run/karvex-sim)
else()
  set(KARVEX_FUZZ_RUN_PROGRAM ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/karvex-sim)
endif()
# The command-line program's code, for the run target, with its main renamed.
add_library(karvex_fuzz_cli OBJECT ${KARVEX_CLI_SRC})
target_include_directories(karvex_fuzz_cli PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/headless)
target_compile_definitions(karvex_fuzz_cli PRIVATE main=karvexSimMain
  $<TARGET_PROPERTY:karvex-sim,COMPILE_DEFINITIONS>)
if(KARVEX_FUZZ)
  target_compile_options(karvex_fuzz_cli PRIVATE ${KARVEX_FUZZ_FLAGS})
endif()

foreach(line IN LISTS KARVEX_FUZZ_LINES)
  separate_arguments(words UNIX_COMMAND "${line}")
  list(POP_FRONT words name)
  set(exe karvex-fuzz-${name})
  set(seeds ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
  foreach(dir IN LISTS words)
    list(APPEND seeds ${CMAKE_SOURCE_DIR}/${dir})
  endforeach()
  if(KARVEX_FUZZ)
    add_executable(${exe} ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp
      $<TARGET_OBJECTS:karvex_fuzz_host> $<TARGET_OBJECTS:karvex_fuzz_module>)
    target_compile_options(${exe} PRIVATE ${KARVEX_FUZZ_FLAGS})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${exe} PRIVATE ${CMAKE_DL_LIBS})
    add_dependencies(karvex-fuzz ${exe})
  else()
    add_executable(${exe} ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp
      ${KARVEX_FUZZ_SUPPORT} $<TARGET_OBJECTS:karvex_objs>)
    target_link_libraries(${exe} PRIVATE karvexhost karvexaddons)
    target_compile_definitions(${exe} PRIVATE KARVEX_SOURCE_ROOT="${CMAKE_SOURCE_DIR}/root")
    add_test(NAME fuzz_replay.${name} COMMAND ${exe} ${seeds})
    set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 300)
  endif()
  target_include_directories(${exe} PRIVATE ${KARVEX_MODULE_INCLUDE} ${CMAKE_SOURCE_DIR}/headless ${CMAKE_SOURCE_DIR}/tests)
  karvex_warnings(${exe})
  if(name STREQUAL "run")
    target_sources(${exe} PRIVATE $<TARGET_OBJECTS:karvex_fuzz_cli>)
    target_compile_definitions(${exe} PRIVATE KARVEX_FUZZ_PROGRAM="${KARVEX_FUZZ_RUN_PROGRAM}")
    if(KARVEX_FUZZ)
      set_target_properties(${exe} PROPERTIES ENABLE_EXPORTS ON)
      add_dependencies(${exe} karvex_fuzz_run_module)
    else()
      add_dependencies(${exe} Karvex)
    endif()
  endif()
endforeach()
