# Installation with the usual GNU folders, and the desktop integration that
# makes the viewer a program of the desktop: the menu entry (which also
# offers it in the file manager's "Open with" on a card's folder and on
# recordings), the icon in the hicolor theme, the AppStream metainfo, man
# pages and bash completion. Nothing of the build tree is needed at run time:
# the map page and its library are compiled into the viewer.
#
#   bin/BrivonaS, bin/brivona-tool
#   libexec/brivonas/brivona-media, brivona-view   (brivona-tool finds them
#                                                   relative to itself)
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1,
#   share/bash-completion/completions, share/doc/brivonas

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

# The installed programs resolve their symbols at start and keep the
# relocations read-only afterwards, as the distribution's programs do.
foreach(program BrivonaS brivona-tool brivona-media brivona-view)
  target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
endforeach()
install(TARGETS BrivonaS brivona-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brivona-media brivona-view RUNTIME DESTINATION ${BRIVONA_HELPER_INSTALL_DIR})

install(FILES ${packaging}/${BRIVONA_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/${BRIVONA_APP_ID}.metainfo.xml.in
  ${generated}/${BRIVONA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${BRIVONA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging}/brivona-tool.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME brivona-tool)
install(FILES ${packaging}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brivonas)
# The release's changelog entry, dated with the release.
execute_process(COMMAND date -u -R -d "${BRIVONA_RELEASE_DATE} 12:00:00"
  OUTPUT_VARIABLE BRIVONA_RELEASE_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND gzip -9nkf ${generated}/changelog
  DEPENDS ${generated}/changelog VERBATIM)
install(FILES ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brivonas)

# The icon: the drawing, and the sizes menus and docks ask for, rendered
# from it.
install(FILES ${packaging}/${BRIVONA_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_pngs "")
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${generated}/icons/${size}/${BRIVONA_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/icons/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${packaging}/${BRIVONA_APP_ID}.svg
    DEPENDS ${packaging}/${BRIVONA_APP_ID}.svg VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Man pages from the programs' own --help and --version, so they say what
# the programs do.
find_program(HELP2MAN help2man REQUIRED)
set(man_pages "")
foreach(program BrivonaS brivona-tool)
  if(program STREQUAL "BrivonaS")
    set(summary "viewer for the recordings of a 360-degree dash camera")
  else()
    set(summary "command-line companion of the BrivonaS viewer")
  endif()
  set(page ${generated}/man/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/man
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
      ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${summary}
      --output=${page} $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program} brivona-media brivona-view VERBATIM)
  list(APPEND man_pages ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

add_custom_target(desktop_files ALL DEPENDS ${icon_pngs} ${man_pages} ${generated}/changelog.gz)
