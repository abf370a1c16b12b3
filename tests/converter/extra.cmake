# The window test follows the X server's notifications directly.
if(TARVELO_PLATFORM STREQUAL "linux")
  target_link_libraries(${target} PRIVATE X11)
endif()
# The recorder (tests/watcher) stands in for the converters that a converter starts.
add_dependencies(${target} tarvelo_test_recorder)
target_compile_definitions(${target} PRIVATE TARVELO_EXE_SUFFIX="${CMAKE_EXECUTABLE_SUFFIX}")

# The converters' dialogs are answered with real keys, and a dialog that opens takes the keyboard
# focus: tests that show dialogs on one display take turns.
# Under Wine each test runs in a slot with an X server and a Wine desktop of its own, and on a
# shared display the Wine launcher runs one test at a time (cmake/wine-run.sh.in).
if(NOT WIN32)
  set(suite_properties RESOURCE_LOCK converter_dialogs)
endif()
