# Installs the desktop's part of the program (component "desktop") into a
# scratch prefix and checks that the desktop would list the program and open
# run files with it: the entry, its icon and the run files' MIME type, which
# update-mime-database must accept and map to *.gep.
# In: BUILD (the build folder), SCRATCH (a folder this check may empty).
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --component desktop --prefix "${SCRATCH}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${out}${err}")
endif()

set(entry "${SCRATCH}/share/applications/morvane5.desktop")
foreach(file "${entry}" "${SCRATCH}/share/icons/hicolor/scalable/apps/morvane5.svg"
             "${SCRATCH}/share/icons/hicolor/scalable/mimetypes/application-x-morvane5-run.svg"
             "${SCRATCH}/share/mime/packages/morvane5.xml")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

file(STRINGS "${entry}" lines)
foreach(expected "[Desktop Entry]" "Type=Application" "Exec=\"${SCRATCH}/lib/morvane5/Morvane5\" %f"
                 "Icon=morvane5" "MimeType=application/x-morvane5-run;")
  list(FIND lines "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks the line ${expected}:\n${lines}")
  endif()
endforeach()
find_program(validate desktop-file-validate)
if(validate)
  execute_process(COMMAND "${validate}" "${entry}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate: ${out}")
  endif()
endif()

find_program(update_mime update-mime-database)
if(update_mime)
  # The install refreshed the scratch prefix's MIME database already; read
  # what it made of the package.
  file(READ "${SCRATCH}/share/mime/globs2" globs)
  if(NOT globs MATCHES "application/x-morvane5-run:\\*\\.gep")
    message(FATAL_ERROR "update-mime-database did not map *.gep:\n${globs}")
  endif()
  if(NOT EXISTS "${SCRATCH}/share/mime/application/x-morvane5-run.xml")
    message(FATAL_ERROR "update-mime-database made no type application/x-morvane5-run")
  endif()
endif()
file(REMOVE_RECURSE "${SCRATCH}")
