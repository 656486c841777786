# What `cmake --install` puts on a machine, and the Debian package made of it (cpack): the programs, their menu
# entries and icons, their man pages, the command-line tools' bash completion and the README. The simulators, tests and benchmarks stay out.
include(GNUInstallDirs)

# program target -> its man page; a command-line tool joins once its target exists
set(_qv_programs Larkspan Corlette larkspan-cli corlette-cli)
set(QV_INSTALLED_PROGRAMS "")
foreach(program IN LISTS _qv_programs)
  if(NOT TARGET ${program})
    continue()
  endif()
  list(APPEND QV_INSTALLED_PROGRAMS ${program})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Debian keeps man pages compressed; -n keeps the archive the same from build to build
  set(page ${PROJECT_SOURCE_DIR}/docs/man/${program}.1)
  set(compressed ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND gzip -9 -n -c ${page} > ${compressed}
                     DEPENDS ${page} VERBATIM)
  list(APPEND _qv_man_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_qv_man_pages})

# bash completion: one file for both command-line tools, which bash-completion loads under each one's name
foreach(program IN ITEMS larkspan-cli corlette-cli)
  if(TARGET ${program})
    install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/quorvane-cli.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
  endif()
endforeach()
install(FILES ${_qv_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/larkspan.desktop
              ${PROJECT_SOURCE_DIR}/resources/desktop/corlette.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane-tools)
# the run reports' schema and the Ansible example, for scripts that read the reports
install(FILES ${PROJECT_SOURCE_DIR}/docs/report.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane-tools)
install(FILES ${PROJECT_SOURCE_DIR}/docs/ansible/site-update.yml ${PROJECT_SOURCE_DIR}/docs/ansible/sites.ini
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane-tools/examples/ansible)

set(QV_PACKAGE_MAINTAINER "Quorvane service tools maintainers <service-tools@quorvane.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane-tools)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorvane service tools: network updater and serial bootloader loader")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Larkspan uploads firmware, web pages or a configuration backup to networked\n\
Quorvane devices and downloads their configuration; larkspan-cli does the same\n\
for a whole fleet from a script. Corlette loads firmware into a device through\n\
its serial bootloader, reads it back and compares it; corlette-cli does the\n\
same on several ports of a programming station.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# the Qt libraries come from dpkg-shlibdeps; what Qt loads at run time is named here: the X11 and Wayland
# platform plugins, and the fonts the windows lay themselves out with
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, fonts-dejavu-core")
# Qt's own texts (standard buttons, file dialogs) in the user's language
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
