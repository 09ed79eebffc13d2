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

# The file-level names of the headers that SRC includes with quotes, directly
# or through one another, found beside the includer or under HEADER_DIR (the
# tests' folder, whose fakes and fixtures are declared at file level).
function(mrvn_included_names src header_dir out_var)
  set(todo ${src})
  set(seen)
  set(names)
  while(todo)
    list(POP_FRONT todo file)
    file(STRINGS ${file} includes REGEX "^ *# *include +\"")
    get_filename_component(dir ${file} DIRECTORY)
    foreach(inc IN LISTS includes)
      if(NOT inc MATCHES "\"([^\"]+)\"")
        continue()
      endif()
      foreach(base IN ITEMS ${dir} ${header_dir})
        set(header ${base}/${CMAKE_MATCH_1})
        if(EXISTS ${header} AND NOT IS_DIRECTORY ${header})
          get_filename_component(header ${header} ABSOLUTE)
          if(NOT header IN_LIST seen)
            list(APPEND seen ${header})
            list(APPEND todo ${header})
            mrvn_file_level_names(${header} more)
            list(APPEND names ${more})
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES names)
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# True in OUT_VAR when the lists named A and B have an element in common.
function(mrvn_lists_meet a b out_var)
  foreach(n IN LISTS ${a})
    if(n IN_LIST ${b})
      set(${out_var} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out_var} FALSE PARENT_SCOPE)
endfunction()

# Assigns the source files ARGN to groups of at most BATCH sources, first fit
# in order: a source goes to the first group with room whose sources have the
# same file-level using-directives as it (a directive would otherwise reach
# the sources after it and make their names ambiguous), where no name that it
# defines is defined by another source, or by a header that another source
# includes (mrvn_included_names, with HEADER_DIR), and no name of the headers
# it includes is defined by another source; else to a new group. Two helpers
# of one name in the unnamed namespaces of one group would clash, and so
# would such a helper and a fake of that name that a header of another
# source declares. OUT_VAR gets one group number a source, in the order of
# ARGN.
function(mrvn_unity_assign batch header_dir out_var)
  set(count 0)
  set(assigned)
  foreach(src IN LISTS ARGN)
    mrvn_file_level_names(${src} own)
    mrvn_included_names(${src} "${header_dir}" included)
    file(STRINGS ${src} usings REGEX "^using +namespace")
    list(SORT usings)
    string(REPLACE ";" "|" usings "${usings}")
    set(chosen -1)
    set(g 0)
    while(g LESS count AND chosen EQUAL -1)
      if(size_${g} LESS batch AND "${usings}" STREQUAL "${usings_${g}}")
        set(theirs ${own_${g}} ${included_${g}})
        mrvn_lists_meet(own theirs clash)
        if(NOT clash)
          mrvn_lists_meet(included own_${g} clash)
        endif()
        if(NOT clash)
          set(chosen ${g})
        endif()
      endif()
      math(EXPR g "${g} + 1")
    endwhile()
    if(chosen EQUAL -1)
      set(chosen ${count})
      set(size_${chosen} 0)
      set(own_${chosen})
      set(included_${chosen})
      set(usings_${chosen} "${usings}")
      math(EXPR count "${count} + 1")
    endif()
    math(EXPR size_${chosen} "${size_${chosen}} + 1")
    list(APPEND own_${chosen} ${own})
    list(APPEND included_${chosen} ${included})
    list(APPEND assigned ${chosen})
  endforeach()
  set(${out_var} ${assigned} PARENT_SCOPE)
endfunction()

# Puts the .cpp files among ARGN into unity groups of TARGET
# (mrvn_unity_assign, MRVN_UNITY_TESTS_BATCH sources at most, the headers
# of tests/ and of the sources' own folders looked into) and makes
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
  mrvn_unity_assign(${MRVN_UNITY_TESTS_BATCH} ${CMAKE_SOURCE_DIR}/tests groups ${srcs})
  foreach(src group IN ZIP_LISTS srcs groups)
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${target}_${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A test fixture in an unnamed namespace is the base of the test classes
  # that GoogleTest defines; GCC warns about that once the source is
  # included by another, as every source of a group is.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
