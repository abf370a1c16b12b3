# Ghostscript for the test installations (tests/support/Programs.*). The recorder stands in for it
# where a test checks the arguments. The Windows build's forwarder hands its arguments, paths
# turned into Linux paths, to the system's gs through linux-run.sh (Wine cannot await a Linux
# program); gs870.sh lets the Linux build run the system's gs the same way: as 8.70 does regarding
# SAFER.
find_program(TARVELO_SYSTEM_GS gs REQUIRED)
set(gs_dir "${CMAKE_BINARY_DIR}/tests/ghostscript")
set(gs_src "${CMAKE_CURRENT_LIST_DIR}")
set(gs_script_mode FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)

add_executable(tarvelo_gs_recorder "${gs_src}/Recorder.cpp"
               "${gs_src}/Recorder_${TARVELO_PLATFORM}.cpp" ${wide_text})
target_include_directories(tarvelo_gs_recorder PRIVATE "${gs_src}/..")
set_target_properties(tarvelo_gs_recorder PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${gs_dir}")
add_dependencies(tarvelo_test_support tarvelo_gs_recorder)

if(WIN32)
  configure_file("${gs_src}/linux-run.sh.in" "${gs_dir}/linux-run.sh" ${gs_script_mode} @ONLY)
  add_executable(tarvelo_gs_forward "${gs_src}/Forward_win.cpp"
                 "${gs_src}/../LinuxRun_win.cpp" ${wide_text})
  target_include_directories(tarvelo_gs_forward PRIVATE "${gs_src}/..")
  target_compile_definitions(tarvelo_gs_forward PRIVATE
    TARVELO_TEST_GS_DIR="${gs_dir}" TARVELO_SYSTEM_GS="${TARVELO_SYSTEM_GS}")
  set_target_properties(tarvelo_gs_forward PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${gs_dir}")
  add_dependencies(tarvelo_test_support tarvelo_gs_forward)
else()
  configure_file("${gs_src}/gs870.sh.in" "${gs_dir}/gs870.sh" ${gs_script_mode} @ONLY)
endif()

target_compile_definitions(tarvelo_test_support PUBLIC
  TARVELO_TEST_GS_DIR="${gs_dir}" TARVELO_SYSTEM_GS="${TARVELO_SYSTEM_GS}")
