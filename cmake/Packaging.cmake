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
# The queue's filter, which CUPS runs as its own unprivileged user.
install(TARGETS tarvelo_filter RUNTIME DESTINATION usr/lib/cups/filter)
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
# What Debian asks of every package: the machine-readable copyright, the changelog (compressed,
# as a native package has it), lintian's overrides with the reasons for what this package does
# on purpose (/opt, the backend's mode), the autostart entry as a conffile (control extra below),
# and the programs stripped, their debug information kept beside the package in Debian's
# .build-id layout (build/<preset>/debug, cmake/SplitDebugInfo.cmake).
set(doc usr/share/doc/tarvelo)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/copyright" DESTINATION "${doc}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/packaging/debian/changelog")
file(MAKE_DIRECTORY "${packaging}")
execute_process(COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/packaging/debian/changelog"
                OUTPUT_FILE "${packaging}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
install(FILES "${packaging}/changelog.gz" DESTINATION "${doc}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides"
        DESTINATION usr/share/lintian/overrides RENAME tarvelo)
install(CODE "set(TARVELO_SPLIT_FILES \"${install_rel}/tarvelo;${install_rel}/tarvelohelper;\
${install_rel}/tarvelobox;${install_rel}/tarvelo-setup;usr/lib/cups/backend/tarvelo;\
usr/lib/cups/filter/tarvelo-filter;${install_rel}/tarvelo-printer\")
set(TARVELO_DEBUG_DIR \"${CMAKE_BINARY_DIR}/debug\")
include(\"${PROJECT_SOURCE_DIR}/cmake/SplitDebugInfo.cmake\")")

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
set(CPACK_PACKAGE_DESCRIPTION
    "A printer for the desktop that makes PDF files: every application prints
to the CUPS queue tarvelo, whose backend puts each job into the printing
user's own spool folder. The watcher tarvelohelper, started with every
desktop session, then starts the converter tarvelo: it asks where to save
the PDF file, converts the job with Ghostscript (keeping the document's
title and author) and shows a small panel with buttons that open the PDF
file or its folder.")
set(CPACK_PACKAGE_CONTACT "tarvelo developers <dev@tarvelo.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The Qt libraries come from the programs' own links; the rest is what printing needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform (also on Xwayland) and the Wayland one, for a session without Xwayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "cups, cups-client, cups-filters, ghostscript, qt6-qpa-plugins, qt6-wayland")
# Fonts for every common script: the text filter typesets with them (Noto), and Ghostscript takes
# the IPA, Arphic and Nanum fonts for a PDF's Japanese, Chinese and Korean fonts that are not
# embedded (poppler-data's map names them).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-dejavu-core, fonts-noto-core, fonts-noto-cjk, fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-arphic-uming, fonts-nanum, poppler-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${packaging}/postinst;${packaging}/prerm")
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/debian/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
