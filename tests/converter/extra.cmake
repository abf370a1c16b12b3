# The window test follows the X server's notifications directly.
if(TARVELO_PLATFORM STREQUAL "linux")
  target_link_libraries(${target} PRIVATE X11)
endif()
