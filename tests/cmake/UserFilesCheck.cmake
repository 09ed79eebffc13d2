# Runs test programs as a user on a fresh machine runs them: with a home of
# their own and none of the variables that move the program's folders
# (MRVN_SETTINGS_DIR and the others, XDG_CONFIG_HOME, XDG_DATA_HOME). The
# programs store settings as they go (recent folders, code languages, scoring
# outputs); none of it may land in the user's own configuration or data
# folders.
# In: PROGRAMS (test executables, ";"-separated), SCRATCH (a folder this check
# may empty), BIN (the program's folder).
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
set(home "${SCRATCH}/home")
file(MAKE_DIRECTORY "${home}/.config" "${home}/.local/share")
set(env -E env HOME=${home} TMPDIR=${SCRATCH} QT_QPA_PLATFORM=offscreen MRVN_BIN_DIR=${BIN}
        --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME --unset=MRVN_SETTINGS_DIR --unset=MRVN_LOG_DIR
        --unset=MRVN_SAMPLES_DIR)

foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND "${CMAKE_COMMAND}" ${env} "${program}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  get_filename_component(name "${program}" NAME)
  if(NOT result EQUAL 0)
    string(LENGTH "${out}" length)
    if(length GREATER 6000)
      math(EXPR from "${length} - 6000")
      string(SUBSTRING "${out}" ${from} -1 out)
    endif()
    message(FATAL_ERROR "${name} failed (${result}):\n${out}")
  endif()
  if(NOT out MATCHES "\\[  PASSED  \\] [1-9]")
    message(FATAL_ERROR "${name} ran no test:\n${out}")
  endif()
  # Anything the program wrote under the user's configuration or data.
  file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${home}"
       "${home}/.config/*" "${home}/.local/share/*")
  if(written)
    string(REPLACE ";" "\n  " written "${written}")
    message(SEND_ERROR "${name} wrote into the user's own folders:\n  ${written}")
    file(REMOVE_RECURSE "${home}/.config" "${home}/.local/share")
    file(MAKE_DIRECTORY "${home}/.config" "${home}/.local/share")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
