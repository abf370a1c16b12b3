# The window tests talk to their private X server directly (close requests, pointer, pictures).
# Each runs on an X server of its own with the tests' desktop: the launcher's private Xvfb, also
# when the shell has a display, since real input must not reach a user's screen; Qt on X11.
if(TARVELO_PLATFORM STREQUAL "linux")
  target_link_libraries(${target} PRIVATE X11)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
                        "env;-u;DISPLAY;QT_QPA_PLATFORM=xcb;${tarvelo_test_launcher}")
endif()

# The converter's panel shown in one state, for scripts/window-pictures.sh.
set(picture_sources "${CMAKE_CURRENT_LIST_DIR}/picture/PanelPicture.cpp")
if(TARVELO_PLATFORM STREQUAL "win")
  list(APPEND picture_sources "${CMAKE_CURRENT_LIST_DIR}/picture/Backdrop_win.cpp"
                              "${CMAKE_CURRENT_LIST_DIR}/picture/Main_win.cpp")
else()
  list(APPEND picture_sources "${CMAKE_CURRENT_LIST_DIR}/picture/Backdrop_linux.cpp"
                              "${CMAKE_CURRENT_LIST_DIR}/picture/Main_linux.cpp")
endif()
add_executable(tarvelo_panel_picture ${picture_sources})
set_target_properties(tarvelo_panel_picture PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
target_link_libraries(tarvelo_panel_picture PRIVATE tarvelo_converter)
if(TARVELO_PLATFORM STREQUAL "win")
  # The converter's own icon, as its panel shows it.
  target_sources(tarvelo_panel_picture PRIVATE "${PROJECT_SOURCE_DIR}/res/tarvelo.rc")
  target_link_libraries(tarvelo_panel_picture PRIVATE msimg32)
endif()
if(TARGET tarvelo_sanitizer_defaults)
  target_sources(tarvelo_panel_picture PRIVATE $<TARGET_OBJECTS:tarvelo_sanitizer_defaults>)
endif()
# Tests that drive real input never meet: on Linux each test has its own X server, under Wine each
# test slot its own X server and Wine desktop (cmake/wine-run.sh.in).
