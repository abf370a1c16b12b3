# Windows programs of the end-to-end scripts: gdiprint.exe prints a page of text through GDI;
add_executable(tarvelo_e2e_gdiprint "${CMAKE_CURRENT_LIST_DIR}/GdiPrint_win.cpp")
target_link_libraries(tarvelo_e2e_gdiprint PRIVATE gdi32)
set_target_properties(tarvelo_e2e_gdiprint PROPERTIES OUTPUT_NAME gdiprint
                      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/e2e")
# holdfile.exe keeps a file open without write sharing, as a user keeps a planted program.
add_executable(tarvelo_e2e_holdfile "${CMAKE_CURRENT_LIST_DIR}/HoldFile_win.cpp")
set_target_properties(tarvelo_e2e_holdfile PROPERTIES OUTPUT_NAME holdfile
                      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/e2e")
