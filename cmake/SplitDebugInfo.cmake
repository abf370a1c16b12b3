# Run at install time (install(CODE), with TARVELO_SPLIT_FILES and TARVELO_DEBUG_DIR set): strips
# each installed program as Debian does (dh_strip: --strip-unneeded, no .comment and .note) and
# keeps its debug information in Debian's layout, <debug dir>/usr/lib/debug/.build-id/xx/yyyy.debug,
# linked to the program by --add-gnu-debuglink; gdb finds it with
# "set debug-file-directory <debug dir>/usr/lib/debug".
foreach(rel IN LISTS TARVELO_SPLIT_FILES)
  set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${rel}")
  string(REPLACE "//" "/" file "${file}")
  execute_process(COMMAND readelf -n "${file}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${file} has no build id")
  endif()
  set(debug "${TARVELO_DEBUG_DIR}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  get_filename_component(debug_dir "${debug}" DIRECTORY)
  file(MAKE_DIRECTORY "${debug_dir}")
  execute_process(COMMAND objcopy --only-keep-debug --compress-debug-sections "${file}" "${debug}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND objcopy --strip-unneeded --remove-section=.comment --remove-section=.note
                          "--add-gnu-debuglink=${debug}" "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "Stripped: ${file}, debug information in ${debug}")
endforeach()
