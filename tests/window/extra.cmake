# The window tests talk to their private X server directly (close requests, pointer, pictures).
if(TARVELO_PLATFORM STREQUAL "linux")
  target_link_libraries(${target} PRIVATE X11)
endif()
# Under Wine all test processes share one desktop, one pointer and one input queue: tests that
# drive real input must not run at the same time (on Linux each test has its own X server).
if(WIN32)
  set(suite_properties RESOURCE_LOCK wine_input)
endif()
