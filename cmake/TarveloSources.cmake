# tarvelo_check_layer(<name> TARGETS <target>... [ALLOWED <layer>...] [OWN_FILES])
# Makes the build of the TARGETS fail when a file of the current folder or its subfolders includes
# a header of a layer or program other than <name>/ and ALLOWED (a layer uses the layers below it,
# a program the three layers, the printing component core and system), or a backend's own files
# from another backend's or a portable file. OWN_FILES: headers named without a folder are the
# folder's own, found beside the including file or above it within the folder
# (cmake/CheckLayerIncludes.cmake).
function(tarvelo_check_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_FILES" "" "TARGETS;ALLOWED")
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*.h" "${dir}/*.cpp")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}-includes.checked")
  set(own OFF)
  if(arg_OWN_FILES)
    set(own ON)
  endif()
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -DLAYER=${name} "-DALLOWED=${arg_ALLOWED}" -DOWN_FILES=${own}
            "-DFOLDER=${dir}" "-DSTAMP=${stamp}"
            -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake"
    DEPENDS ${files} "${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake"
    COMMENT "Checking the includes of ${name}" VERBATIM)
  add_custom_target(tarvelo_${name}_includes DEPENDS "${stamp}")
  foreach(target IN LISTS arg_TARGETS)
    if(TARGET ${target})
      add_dependencies(${target} tarvelo_${name}_includes)
    endif()
  endforeach()
endfunction()

# Puts res/global.ini beside the programs, as an installation has it.
function(tarvelo_install_tree_files)
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/bin/res")
  configure_file("${PROJECT_SOURCE_DIR}/res/global.ini" "${CMAKE_BINARY_DIR}/bin/res/global.ini" COPYONLY)
endfunction()

# On Linux the installation's Ghostscript is a link to the system's gs.
function(tarvelo_link_ghostscript)
  if(TARVELO_PLATFORM STREQUAL "linux")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/bin/gs/gs8.70/bin")
    file(CREATE_LINK /usr/bin/gs "${CMAKE_BINARY_DIR}/bin/gs/gs8.70/bin/gswin32c.exe" SYMBOLIC)
  endif()
endfunction()

# tarvelo_program(target library [main.cpp and other sources]): one of the two programs, its logic
# in library; the platform's entry (tarvelo_entry) calls its ProgramMain. Both programs lie in
# <build>/bin, the installation folder of the build; on Windows they are GUI programs (no console
# window).
function(tarvelo_program target library)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:tarvelo_entry>)
  target_link_libraries(${target} PRIVATE ${library})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  if(TARGET tarvelo_sanitizer_defaults)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:tarvelo_sanitizer_defaults>)
  endif()
  if(WIN32)
    target_link_options(${target} PRIVATE -mwindows)
  endif()
endfunction()
