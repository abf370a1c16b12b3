# The stand-in converter of the watcher tests (and of scripts/bench-watcher.sh). It lies beside the
# suite binary, where the tests find it through GetInstallDir().
add_executable(tarvelo_test_recorder
               "${CMAKE_CURRENT_LIST_DIR}/recorder/Recorder_${TARVELO_PLATFORM}.cpp")
if(WIN32)
  # A GUI program, like the converter it stands in for: no console window pops up.
  target_link_options(tarvelo_test_recorder PRIVATE -mwindows)
endif()
add_dependencies(${target} tarvelo_test_recorder)

# The driver of scripts/bench-watcher.sh (not a test): writes jobs into a running watcher's spool
# folder and measures it.
if(TARVELO_PLATFORM STREQUAL "linux")
  add_executable(tarvelo_bench_watcher "${CMAKE_CURRENT_LIST_DIR}/bench/BenchWatcher_linux.cpp")
endif()

# The end-to-end test answers the real converter's dialog as the converter suite does, and takes
# turns with it (see tests/converter/extra.cmake).
target_sources(${target} PRIVATE "${CMAKE_CURRENT_LIST_DIR}/../converter/ScreenUser.cpp"
                                 "${CMAKE_CURRENT_LIST_DIR}/../converter/ScreenUser_${TARVELO_PLATFORM}.cpp")
target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_LIST_DIR}/../converter")
# Under Wine each test runs in a slot with an X server and a Wine desktop of its own, and on a
# shared display the Wine launcher runs one test at a time (cmake/wine-run.sh.in).
if(NOT WIN32)
  set(suite_properties RESOURCE_LOCK converter_dialogs)
endif()
# A burst of fifty real converters takes minutes under Wine on a loaded machine.
list(APPEND suite_properties TIMEOUT 480)
