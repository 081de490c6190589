# Installing Tavi like a Linux program ("cmake --install build", "cpack -G DEB" in the build
# folder): the programs in bin, the shipped data in share/tavi (found from bin at run time,
# platform/program_folder.h), the desktop entry, the icon, the AppStream metadata, the man
# pages and a systemd user unit for a headless webcam. The working folders go to the user's
# XDG folders at run time; nothing is written below the prefix.

# Where the project is published: the AppStream metadata's home page, its screenshots are
# <address>/docs/<picture> (the pictures of docs/).
set(TAVI_HOMEPAGE "https://tavi.example.org" CACHE STRING "Address where Tavi is published")
# The date of this version (AppStream release).
set(TAVI_RELEASE_DATE "2026-12-13")

set(TAVI_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(TAVI_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS tavi tavi-cast RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The shipped data, with the media the build generates.
set(TAVI_SHARE ${CMAKE_INSTALL_DATADIR}/tavi)
foreach(dir IN LISTS TAVI_DATA_DIRS)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/${dir} DESTINATION ${TAVI_SHARE})
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/Templates/Sample.wmv ${CMAKE_BINARY_DIR}/Templates/offline.wmv
        DESTINATION ${TAVI_SHARE}/Templates)
install(FILES ${CMAKE_BINARY_DIR}/beep.wav DESTINATION ${TAVI_SHARE})

# Menu entry and icon (the PNGs are tavi.svg rendered at each size).
install(FILES ${TAVI_PACKAGING}/tavi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TAVI_PACKAGING}/tavi.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${TAVI_PACKAGING}/icons/tavi-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tavi.png)
endforeach()

configure_file(${TAVI_PACKAGING}/tavi.metainfo.xml.in
               ${TAVI_PACKAGING_OUT}/de.tavicam.Tavi.metainfo.xml @ONLY)
install(FILES ${TAVI_PACKAGING_OUT}/de.tavicam.Tavi.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(page tavi.1 tavi-cast.1)
  configure_file(${TAVI_PACKAGING}/${page} ${TAVI_PACKAGING_OUT}/${page} @ONLY)
  install(FILES ${TAVI_PACKAGING_OUT}/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${TAVI_PACKAGING}/tavi-cast@.service DESTINATION lib/systemd/user)

# The Debian package: "cpack -G DEB" in the build folder gives tavi_<version>_<arch>.deb; its
# dependencies come from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME tavi)
set(CPACK_PACKAGE_VENDOR "Tavi")
set(TAVI_PACKAGE_MAINTAINER "Tavi maintainers <tavi@localhost>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_PACKAGE_CONTACT "${TAVI_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "broadcast up to four webcams as live streams")
set(CPACK_PACKAGE_DESCRIPTION
    "Tavi turns up to four webcams into live streams that viewers pull over HTTP with a media\n\
player or watch in a browser. Each webcam is recorded within limits, gets a text overlay and\n\
JPEG snapshots, publishes a generated viewer page by FTP, and the viewers chat through the\n\
built-in chat server. tavi-cast runs the engine without windows.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What Tavi runs by name or loads rather than links: opening documents and mails, the sound of
# a new viewer, Qt's own texts in the program's language; dial-up entries, the keyring
# service and a media player are optional.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, pulseaudio-utils | pipewire-bin | alsa-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "network-manager, gnome-keyring, vlc | mpv")
include(CPack)
