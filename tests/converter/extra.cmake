# The window test follows the X server's notifications directly.
if(TARVELO_PLATFORM STREQUAL "linux")
  target_link_libraries(${target} PRIVATE X11)
endif()

# Under Wine all test processes share one desktop and one input queue: the converter's dialogs are
# answered with real input and must not run beside the window tests' input.
if(WIN32)
  set(suite_properties RESOURCE_LOCK wine_input)
endif()
