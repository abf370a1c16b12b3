# The window tests talk to their private X server directly (close requests, pointer, pictures).
if(TARVELO_PLATFORM STREQUAL "linux")
  target_link_libraries(${target} PRIVATE X11)
endif()
