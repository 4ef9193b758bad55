# Installation and the Debian package (`cpack -G DEB` in the build folder).
#
# The programs keep their data beside them: X/bin/quorvelix reads its themes
# from X/share/themes/ and its firmware catalogue from X/firmware/. The
# package therefore puts that tree under /opt/quorvelix and links the
# programs into /usr/bin; the desktop entry, the icons and the manual pages
# go where the desktop and man look for them (/usr/share), the udev rule
# under /lib/udev/rules.d. A plain `cmake --install` puts the same files
# under its prefix instead (the udev rule still under /lib/udev/rules.d).
include(GNUInstallDirs)

set(QV_PACKAGE_PREFIX /opt/quorvelix)
set(QV_ICON_SIZES 16 22 24 32 48 64 128 256)

set(qv_programs quorvelix-cli unitsim)
if(QV_GUI)
  list(PREPEND qv_programs quorvelix)
endif()
install(TARGETS ${qv_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The folders the program reads: firmware files and GTK themes are added there.
install(DIRECTORY DESTINATION firmware)
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/themes)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/60-quorvelix.rules DESTINATION /lib/udev/rules.d)

# The icons, made from the logo at build time.
set(qv_icon_dir ${PROJECT_BINARY_DIR}/icons/hicolor)
if(QV_GUI)
  add_executable(make_icons ${PROJECT_SOURCE_DIR}/packaging/make_icons.cpp)
  pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
  target_link_libraries(make_icons PRIVATE PkgConfig::GDK_PIXBUF)
  set(qv_icon_files)
  foreach(size ${QV_ICON_SIZES})
    list(APPEND qv_icon_files ${qv_icon_dir}/${size}x${size}/apps/quorvelix.png)
  endforeach()
  add_custom_command(OUTPUT ${qv_icon_files}
    COMMAND make_icons ${PROJECT_SOURCE_DIR}/src/resources/logo.png ${qv_icon_dir} ${QV_ICON_SIZES}
    DEPENDS make_icons ${PROJECT_SOURCE_DIR}/src/resources/logo.png
    VERBATIM)
  add_custom_target(qv_icons ALL DEPENDS ${qv_icon_files})
endif()

# Desktop entry, icons and manual pages: under /usr/share in the package,
# under the prefix otherwise. The package also links the programs into /usr/bin.
set(qv_src ${PROJECT_SOURCE_DIR}/packaging)
set(qv_desktop_files "")
if(QV_GUI)
  set(qv_desktop_files "
  file(INSTALL DESTINATION \"\${qv_share}/applications\" TYPE FILE FILES \"${qv_src}/quorvelix.desktop\")
  file(INSTALL DESTINATION \"\${qv_share}/icons\" TYPE DIRECTORY FILES \"${qv_icon_dir}\")")
endif()
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"${QV_PACKAGE_PREFIX}\")
    set(qv_share /usr/share)
  else()
    set(qv_share \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
  endif()
  file(INSTALL DESTINATION \"\${qv_share}/man/man1\" TYPE FILE
       FILES \"${qv_src}/quorvelix.1\" \"${qv_src}/quorvelix-cli.1\" \"${qv_src}/unitsim.1\")
  ${qv_desktop_files}
  if(CMAKE_INSTALL_PREFIX STREQUAL \"${QV_PACKAGE_PREFIX}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/usr/bin\")
    foreach(program ${qv_programs})
      file(CREATE_LINK \"${QV_PACKAGE_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
           \"\$ENV{DESTDIR}/usr/bin/\${program}\" SYMBOLIC)
    endforeach()
  endif()
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvelix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvelix")
set(CPACK_PACKAGE_CONTACT "Quorvelix maintainers <maintainers@quorvelix.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure, diagnose and flash RU612 alarm units")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvelix configures, diagnoses and flashes the RU612 alarm and GSM/GNSS pager unit through its USB HID programmer box: the window program quorvelix, the command line quorvelix-cli for production benches and scripts, and unitsim, a simulated programmer and unit.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${QV_PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window program asks for Liberation Sans and Mono, with DejaVu behind
# them; no library links them, so they are named here (the libraries'
# dependencies are added to these).
if(QV_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
endif()
# The udev rule needs udev, but a machine without it (a container, a build
# host) can still use the package against unitsim or --simulate.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvelix.invalid/")
# The programs go into the package without their debugging symbols.
set(CPACK_STRIP_FILES ON)
# The data compressed with gzip, and without an entry for /opt itself,
# which the package must not own (cmake/deb_without_opt.cmake).
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_without_opt.cmake)
include(CPack)
