# The layering of the sources under ROOT, as its quoted includes show it:
#   host/                       includes only host/
#   common/                     host/ and common/
#   ftl/, crew/, cargo/         host/, common/ and itself
#   vessel/                     host/, common/, the subsystems and itself
#   headless/                   host/ and headless/ (core/, addons/, cli/)
# Every quoted include names its folder from the root, without "..". Each
# break is reported as file:line with what the folder may include; any
# break fails the run.
#
#   cmake -DROOT=<source root> -P check_layering.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT ROOT)
  message(FATAL_ERROR "check_layering: give -DROOT=<source root>")
endif()

# folder | the folders its files may include, as include paths begin
set(rules
  "host|host"
  "common|host common"
  "ftl|host common ftl"
  "crew|host common crew"
  "cargo|host common cargo"
  "vessel|host common ftl crew cargo vessel"
  "headless|host core addons cli")

set(breaks 0)
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" fields "${rule}")
  list(GET fields 0 folder)
  list(GET fields 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  string(REPLACE ";" "/, " allowedText "${allowed}")
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    # One list element per line. Semicolons, square brackets and backslashes
    # would split or join list elements; no include line needs them, so they
    # are blanked first.
    file(READ ${ROOT}/${file} text)
    string(REGEX REPLACE "[][;\\]" " " text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
        continue()
      endif()
      set(path ${CMAKE_MATCH_1})
      string(REGEX MATCH "^[^/]*" first "${path}")
      if(path MATCHES "(^|/)\\.\\.(/|$)" OR NOT path MATCHES "/")
        message("${file}:${number}: includes \"${path}\": write includes from the source root, without \"..\"")
        math(EXPR breaks "${breaks} + 1")
      elseif(NOT first IN_LIST allowed)
        message("${file}:${number}: includes \"${path}\", but ${folder}/ may include only ${allowedText}/")
        math(EXPR breaks "${breaks} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(breaks GREATER 0)
  message(FATAL_ERROR "check_layering: ${breaks} include(s) break the layering")
endif()
message("check_layering: the layering holds")
