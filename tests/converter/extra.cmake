# The window test follows the X server's notifications directly.
if(TARVELO_PLATFORM STREQUAL "linux")
  target_link_libraries(${target} PRIVATE X11)
endif()
# The recorder (tests/watcher) stands in for the converters that a converter starts.
add_dependencies(${target} tarvelo_test_recorder)
target_compile_definitions(${target} PRIVATE TARVELO_EXE_SUFFIX="${CMAKE_EXECUTABLE_SUFFIX}")
