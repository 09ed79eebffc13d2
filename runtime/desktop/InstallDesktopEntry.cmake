# Run by "cmake --install": writes the desktop entry with the installed
# program's path and, when installing in place (no DESTDIR), refreshes the
# desktop's MIME and application databases where their tools are present.
# In: MRVN_DESKTOP_TEMPLATE, MRVN_INSTALL_DIR (relative to the prefix).
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(MRVN_PROGRAM "${CMAKE_INSTALL_PREFIX}/${MRVN_INSTALL_DIR}/Morvane5")
configure_file("${MRVN_DESKTOP_TEMPLATE}" "${root}/share/applications/morvane5.desktop" @ONLY)
message(STATUS "Installing: ${root}/share/applications/morvane5.desktop")
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_mime update-mime-database)
  if(update_mime)
    execute_process(COMMAND "${update_mime}" "${root}/share/mime" OUTPUT_QUIET ERROR_QUIET)
  endif()
  find_program(update_desktop update-desktop-database)
  if(update_desktop)
    execute_process(COMMAND "${update_desktop}" "${root}/share/applications" OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
