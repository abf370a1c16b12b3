# Under Wine all test processes share one desktop, one pointer and one input queue: the window
# tests here drive real input and must not run beside those of tests/window.
if(WIN32)
  set(suite_properties RESOURCE_LOCK wine_input)
endif()
