# On Linux the backend program is run as CUPS runs it.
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
