# The Linux installation and its Debian package: the programs with res/global.ini, the Ghostscript
# link and the scripts' helper tarvelo-setup under one installation folder, the CUPS backend, the
# watcher's autostart entry, and the scripts that make and remove the print queue.
set(TARVELO_INSTALL_DIR "/opt/tarvelo" CACHE STRING "Installation folder of the Linux package")
string(REGEX REPLACE "^/" "" install_rel "${TARVELO_INSTALL_DIR}")

install(TARGETS tarvelo tarvelohelper tarvelobox RUNTIME DESTINATION "${install_rel}")
# The package scripts' helper (namespace, spool levels); it does nothing a user could misuse.
install(TARGETS tarvelo_setup RUNTIME DESTINATION "${install_rel}")
install(FILES "${PROJECT_SOURCE_DIR}/res/global.ini" DESTINATION "${install_rel}/res")
# The print queue's PPD, given to lpadmin by postinst.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/tarvelo.ppd" DESTINATION "${install_rel}")
install(FILES "${CMAKE_BINARY_DIR}/bin/gs/gs8.70/bin/gswin32c.exe"
        DESTINATION "${install_rel}/gs/gs8.70/bin")
# CUPS runs a backend as root only when nobody else may read or run it.
install(TARGETS tarvelo_backend RUNTIME DESTINATION usr/lib/cups/backend
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The printer application for the driverless queue, its service script and systemd unit.
install(TARGETS tarvelo_printer RUNTIME DESTINATION "${install_rel}")

set(packaging "${CMAKE_BINARY_DIR}/packaging")
configure_file("${PROJECT_SOURCE_DIR}/packaging/tarvelo-printer-service.in"
               "${packaging}/tarvelo-printer-service" @ONLY)
install(PROGRAMS "${packaging}/tarvelo-printer-service" DESTINATION "${install_rel}")
configure_file("${PROJECT_SOURCE_DIR}/packaging/tarvelo-printer.service.in"
               "${packaging}/tarvelo-printer.service" @ONLY)
install(FILES "${packaging}/tarvelo-printer.service" DESTINATION lib/systemd/system)
configure_file("${PROJECT_SOURCE_DIR}/packaging/tarvelohelper.desktop.in"
               "${packaging}/tarvelohelper.desktop" @ONLY)
install(FILES "${packaging}/tarvelohelper.desktop" DESTINATION etc/xdg/autostart)
foreach(script postinst prerm)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/${script}.in" "${packaging}/${script}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvelo)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Print jobs become PDF files")
set(CPACK_PACKAGE_CONTACT "tarvelo developers <dev@tarvelo.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The Qt libraries come from the programs' own links; the rest is what printing needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform (also on Xwayland) and the Wayland one, for a session without Xwayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "cups, cups-client, cups-filters, ghostscript, qt6-qpa-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${packaging}/postinst;${packaging}/prerm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
