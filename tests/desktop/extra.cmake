# Under Wine all test processes share one desktop, one pointer, one input queue and one foreground
# window: the window tests here take the foreground (boxes, the save dialog) and must not run beside
# the real input of tests/window.
if(WIN32)
  set(suite_properties RESOURCE_LOCK wine_input)
endif()
