# The layering of the sources (check_layering.cmake): the real tree must keep
# it, and a tree made to break it must be caught break by break.
add_test(NAME layering COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/check_layering.cmake)
add_test(NAME layering.catches_breaks COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_LIST_DIR}/expect_breaks.cmake)
