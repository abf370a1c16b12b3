cmake_minimum_required(VERSION 3.25)
# Run with -DLAYER=<name> -DALLOWED=<a;b> -DOWN_FILES=<ON|OFF> -DFOLDER=<dir> -DSTAMP=<file>: fails
# when a file of the folder (and of every subfolder) includes
# - a header of a layer or program it may not use: one above it, or another program's;
# - a header without a folder, unless OWN_FILES and the header lies beside the file or in a folder
#   above it within FOLDER (a program's or a printing component's own headers; a sibling folder's,
#   such as another backend's, does not count);
# - a backend's own file (a win32/, qt/ or linux/ folder in the include) from a file of another
#   backend or from a portable file: backends share only the layers' top-level headers;
# - a private header (_p.h) of another layer or program, except the ones below whose users
#   ARCHITECTURE.md names;
# - a path with "." or ".." parts, which could reach any file past these rules.
# Angle-bracket includes count too where they start with one of the project's folders.
# A file's backend is its backend folder (printer/cups/ is Linux's), or where its folder has none
# (the programs) its suffix: _win; _qt; _linux, _posix, _inotify, _flock.
set(backends win32 qt linux cups)
set(projectFolders core system desktop converter watcher printer)
# Private headers shared beyond their layer: the Win32 edge for the Win32 files of every layer,
# the user's private folder for the port monitor.
set(sharedPrivate "core/Win32Support_p.h" "system/PrivateFolder_p.h")
file(GLOB_RECURSE files "${FOLDER}/*.h" "${FOLDER}/*.cpp")
set(bad "")
foreach(f IN LISTS files)
  file(RELATIVE_PATH rel "${FOLDER}" "${f}")
  get_filename_component(here "${f}" DIRECTORY)
  set(own "")
  string(REPLACE "/" ";" parts "${rel}")
  foreach(part IN LISTS parts)
    if(part IN_LIST backends)
      set(own "${part}")
    endif()
  endforeach()
  get_filename_component(stem "${f}" NAME_WE)
  if(own STREQUAL "cups")
    set(own linux)
  elseif(own STREQUAL "" AND stem MATCHES "_win$")
    set(own win32)
  elseif(own STREQUAL "" AND stem MATCHES "_qt$")
    set(own qt)
  elseif(own STREQUAL "" AND stem MATCHES "_(linux|posix|inotify|flock)$")
    set(own linux)
  endif()

  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" inc "${line}")
    string(REGEX MATCH "^([A-Za-z0-9_]+)/" prefix "${inc}")
    set(layer "${CMAKE_MATCH_1}")
    if(line MATCHES "include[ \t]*<" AND NOT layer IN_LIST projectFolders)
      continue()  # a system or library header
    endif()
    if(inc MATCHES "(^|/)\\.\\.?(/|$)")
      list(APPEND bad "${f}: #include \"${inc}\" (a relative path)")
      continue()
    endif()
    if(layer STREQUAL "")
      set(found OFF)
      set(dir "${here}")
      while(OWN_FILES)
        if(EXISTS "${dir}/${inc}")
          set(found ON)
          break()
        endif()
        if(dir STREQUAL FOLDER)
          break()
        endif()
        get_filename_component(dir "${dir}" DIRECTORY)
      endwhile()
      if(NOT found)
        list(APPEND bad "${f}: #include \"${inc}\" (no folder, and no own file of that name)")
      endif()
      continue()
    endif()
    if(NOT (layer STREQUAL LAYER OR layer IN_LIST ALLOWED))
      list(APPEND bad "${f}: #include \"${inc}\"")
      continue()
    endif()
    if(NOT layer STREQUAL LAYER AND inc MATCHES "_p\\.h$" AND NOT inc IN_LIST sharedPrivate)
      list(APPEND bad "${f}: #include \"${inc}\" (another layer's private header)")
      continue()
    endif()
    string(REPLACE "/" ";" incParts "${inc}")
    foreach(part IN LISTS incParts)
      if(part IN_LIST backends AND NOT part STREQUAL own)
        list(APPEND bad "${f}: #include \"${inc}\" (a ${part} backend's file)")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "'${LAYER}' may include only ${LAYER}/ and: ${ALLOWED}; a backend's files "
                      "only from its own backend\n  ${text}")
endif()
file(TOUCH "${STAMP}")
