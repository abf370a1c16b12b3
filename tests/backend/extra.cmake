# The naming functions are tested directly; the backend program is run as CUPS runs it.
target_link_libraries(${target} PRIVATE tarvelo_backend_naming)
add_dependencies(${target} tarvelo_backend)
target_compile_definitions(${target} PRIVATE
  TARVELO_BACKEND_PROGRAM="$<TARGET_FILE:tarvelo_backend>")
