# The naming function is tested directly on both platforms; on Linux the backend program is run as
# CUPS runs it.
target_link_libraries(${target} PRIVATE tarvelo_jobname)
if(TARGET tarvelo_backend)
  add_dependencies(${target} tarvelo_backend)
  target_compile_definitions(${target} PRIVATE
    TARVELO_BACKEND_PROGRAM="$<TARGET_FILE:tarvelo_backend>")
endif()
if(TARGET tarvelo_setup)
  add_dependencies(${target} tarvelo_setup)
  target_compile_definitions(${target} PRIVATE
    TARVELO_SETUP_PROGRAM="$<TARGET_FILE:tarvelo_setup>")
endif()
