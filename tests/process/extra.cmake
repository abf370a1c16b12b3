# The child program that the runner tests start, and the runner benchmark (not a test). Both lie
# beside the suite binary, where the tests find them through GetInstallDir().
set(child_dir "${CMAKE_CURRENT_LIST_DIR}/child")
add_executable(tarvelo_test_child "${child_dir}/Child.cpp"
               "${child_dir}/ChildPlatform_${TARVELO_PLATFORM}.cpp")
add_dependencies(${target} tarvelo_test_child)

add_executable(tarvelo_bench_runner "${CMAKE_CURRENT_LIST_DIR}/bench/BenchRunner.cpp"
               $<TARGET_OBJECTS:tarvelo_entry>)
target_link_libraries(tarvelo_bench_runner PRIVATE tarvelo_desktop)
target_compile_definitions(tarvelo_bench_runner PRIVATE
  TARVELO_EXE_SUFFIX="${CMAKE_EXECUTABLE_SUFFIX}")
add_dependencies(tarvelo_bench_runner tarvelo_test_child)

# The installation's Ghostscript forwarder, tested against registered stand-ins.
if(WIN32)
  add_dependencies(${target} tarvelo_gsforward)
endif()
