# The naming function is tested directly on both platforms; on Linux the backend program is run as
# CUPS runs it.
target_link_libraries(${target} PRIVATE tarvelo_jobname tarvelo_docinfo)
# The converted PDF's properties are read with the account's full name to compare (Windows).
if(WIN32)
  target_link_libraries(${target} PRIVATE netapi32)
endif()
if(TARGET tarvelo_backend)
  add_dependencies(${target} tarvelo_backend)
  target_compile_definitions(${target} PRIVATE
    TARVELO_BACKEND_PROGRAM="$<TARGET_FILE:tarvelo_backend>")
endif()
# Each platform's setup program of the printing component: on Linux the package scripts' helper,
# on Windows the program that installs the port monitor and the printer.
if(TARGET tarvelo_setup)
  add_dependencies(${target} tarvelo_setup)
  target_compile_definitions(${target} PRIVATE
    TARVELO_SETUP_PROGRAM="$<TARGET_FILE:tarvelo_setup>")
endif()
# Windows: the port monitor's DLL loaded and called as the spooler calls it.
if(TARGET tarvelo_monitor)
  add_dependencies(${target} tarvelo_monitor)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/printer/win32")
  target_compile_definitions(${target} PRIVATE
    TARVELO_MONITOR_DLL="$<TARGET_FILE:tarvelo_monitor>")
endif()
