# The grouping of a test folder's sources for its unity build
# (MRVN_UNITY_TESTS). No target is made here, so that a script
# (tests/build/UnityGroupsCheck.cmake) can load it too.

# The names that the text LINES (a list, one element a line) defines at the
# start of a line, as this project writes its file-level helpers: functions,
# classes, constants, aliases, macros, and the first argument of a macro used
# at file level (a GoogleMock matcher, a Qt type declaration). Out-of-class
# member definitions, tests, namespaces and indented lines define none.
function(mrvn_line_names lines_var out_var)
  set(names)
  foreach(line IN LISTS ${lines_var})
    if(NOT line MATCHES "^[A-Za-z_#]")
    elseif(line MATCHES "^# *define +([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^(#|namespace|using +namespace|template|extern|TEST|TYPED_TEST|INSTANTIATE_|GTEST_)")
    elseif(line MATCHES "^(class|struct|union|enum +class|enum +struct|enum) +([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^using +([A-Za-z_][A-Za-z0-9_]*) *=")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[A-Z][A-Z0-9_]* *\\( *([A-Za-z_][A-Za-z0-9_:]*)")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(line MATCHES "::[A-Za-z_~][A-Za-z0-9_]* *\\(")
    elseif(line MATCHES "([A-Za-z_][A-Za-z0-9_]*) *[(=[{]")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# mrvn_line_names of the source file SRC. Its text is made a list first: a
# statement after a semicolon starts a line of its own (indented, so it is
# no file-level name), and brackets and backslashes, which CMake's lists
# read specially, become plain characters.
function(mrvn_file_level_names src out_var)
  file(READ ${src} text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "\n " text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  mrvn_line_names(lines names)
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# Assigns the source files ARGN to groups of at most BATCH sources, first fit
# in order: a source goes to the first group with room whose sources define
# no name that it defines too (two helpers of one name in the unnamed
# namespaces of one group would clash), else to a new group. OUT_VAR gets one
# group number a source, in the order of ARGN.
function(mrvn_unity_assign batch out_var)
  set(count 0)
  set(assigned)
  foreach(src IN LISTS ARGN)
    mrvn_file_level_names(${src} names)
    set(chosen -1)
    set(g 0)
    while(g LESS count AND chosen EQUAL -1)
      if(size_${g} LESS batch)
        set(clash FALSE)
        foreach(n IN LISTS names)
          if(n IN_LIST names_${g})
            set(clash TRUE)
            break()
          endif()
        endforeach()
        if(NOT clash)
          set(chosen ${g})
        endif()
      endif()
      math(EXPR g "${g} + 1")
    endwhile()
    if(chosen EQUAL -1)
      set(chosen ${count})
      set(size_${chosen} 0)
      set(names_${chosen})
      math(EXPR count "${count} + 1")
    endif()
    math(EXPR size_${chosen} "${size_${chosen}} + 1")
    list(APPEND names_${chosen} ${names})
    list(APPEND assigned ${chosen})
  endforeach()
  set(${out_var} ${assigned} PARENT_SCOPE)
endfunction()

# Puts the .cpp files among ARGN into unity groups of TARGET
# (mrvn_unity_assign, MRVN_UNITY_TESTS_BATCH sources at most) and makes
# TARGET a unity build of those groups. A source with the
# SKIP_UNITY_BUILD_INCLUSION property is compiled on its own.
function(mrvn_unity_groups target)
  set(srcs)
  foreach(src IN LISTS ARGN)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT skip)
      list(APPEND srcs ${src})
    endif()
  endforeach()
  mrvn_unity_assign(${MRVN_UNITY_TESTS_BATCH} groups ${srcs})
  foreach(src group IN ZIP_LISTS srcs groups)
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${target}_${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
