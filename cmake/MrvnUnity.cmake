# The grouping of a target's sources for its unity build (MRVN_UNITY_TESTS
# for the test folders, MRVN_UNITY_LIBS for the layers, the control library
# and the shell). No target is made here, so that a script
# (tests/cmake/UnityGroupsCheck.cmake) can load it too.

# The names that the text LINES (a list, one element a line) defines at the
# start of a line, as this project writes its file-level helpers: functions,
# classes, constants, aliases, macros, and the first argument of a macro used
# at file level (a GoogleMock matcher, a Qt type declaration). Out-of-class
# member definitions, tests, namespaces and indented lines define none.
# Attributes before a definition ("[[noreturn]] void Fail()",
# "__attribute__((cold)) void Fail()") are skipped.
function(mrvn_line_names lines_var out_var)
  set(names)
  foreach(line IN LISTS ${lines_var})
    string(REGEX REPLACE "^((\\[\\[[^]]*\\]\\]|\\(\\([^)]*\\)\\)) *)+" "" line "${line}")
    string(REGEX REPLACE "^(__attribute__ *\\(\\([^()]*(\\([^()]*\\))?[^()]*\\)\\) *)+" "" line "${line}")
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
    elseif(line MATCHES "^[^=]*::[A-Za-z_~][A-Za-z0-9_]* *\\(")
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
# read specially, become plain characters. A file is read once a run: the
# headers of the product's code are included by hundreds of sources.
function(mrvn_file_level_names src out_var)
  get_property(known GLOBAL PROPERTY "mrvn_names_read_${src}" SET)
  if(known)
    get_property(names GLOBAL PROPERTY "mrvn_names_read_${src}")
    set(${out_var} ${names} PARENT_SCOPE)
    return()
  endif()
  file(READ ${src} text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "\n " text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  mrvn_line_names(lines names)
  set_property(GLOBAL PROPERTY "mrvn_names_read_${src}" "${names}")
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# The headers that FILE includes with quotes, found beside it or under one
# of the folders HEADER_DIRS (a list), as absolute paths; read once a run
# for each file and list of folders.
function(mrvn_quoted_includes file header_dirs out_var)
  set(key "mrvn_includes_read_${file}|${header_dirs}")
  get_property(known GLOBAL PROPERTY "${key}" SET)
  if(known)
    get_property(headers GLOBAL PROPERTY "${key}")
    set(${out_var} ${headers} PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${file} includes REGEX "^ *# *include +\"")
  get_filename_component(dir ${file} DIRECTORY)
  set(headers)
  foreach(inc IN LISTS includes)
    if(NOT inc MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    foreach(base IN ITEMS ${dir} ${header_dirs})
      set(header ${base}/${CMAKE_MATCH_1})
      if(EXISTS ${header} AND NOT IS_DIRECTORY ${header})
        get_filename_component(header ${header} ABSOLUTE)
        list(APPEND headers ${header})
        break()
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY "${key}" "${headers}")
  set(${out_var} ${headers} PARENT_SCOPE)
endfunction()

# The file-level names of the headers that SRC includes with quotes, directly
# or through one another, found beside the includer or under one of the
# folders HEADER_DIRS (the tests' folder, whose fakes and fixtures are
# declared at file level, or the source tree for the product's code).
function(mrvn_included_names src header_dirs out_var)
  set(todo ${src})
  set(seen)
  set(names)
  while(todo)
    list(POP_FRONT todo file)
    mrvn_quoted_includes(${file} "${header_dirs}" headers)
    foreach(header IN LISTS headers)
      if(NOT header IN_LIST seen)
        list(APPEND seen ${header})
        list(APPEND todo ${header})
        mrvn_file_level_names(${header} more)
        list(APPEND names ${more})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES names)
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# True in OUT_VAR when the lists named A and B have an element in common.
# The shorter list is walked, the longer one searched: the names of the
# headers of a group of the control library's sources run into thousands.
function(mrvn_lists_meet a b out_var)
  list(LENGTH ${a} na)
  list(LENGTH ${b} nb)
  if(na GREATER nb)
    set(walk ${b})
    set(search ${a})
  else()
    set(walk ${a})
    set(search ${b})
  endif()
  foreach(n IN LISTS ${walk})
    if(n IN_LIST ${search})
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
# source declares. The names that a source's own header (Name.h beside
# Name.cpp, included by it) declares are not its own: the source defines
# the functions that the header declares for every other source, which a
# group may well hold. OUT_VAR gets one group number a source, in the
# order of ARGN.
function(mrvn_unity_assign batch header_dir out_var)
  set(count 0)
  set(assigned)
  foreach(src IN LISTS ARGN)
    mrvn_file_level_names(${src} own)
    mrvn_included_names(${src} "${header_dir}" included)
    string(REGEX REPLACE "\\.[^./]*$" ".h" own_header "${src}")
    mrvn_quoted_includes(${src} "${header_dir}" direct)
    if(own_header IN_LIST direct)
      mrvn_file_level_names(${own_header} declared)
      if(declared)
        list(REMOVE_ITEM own ${declared})
      endif()
    endif()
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

# Puts the .cpp files among the sources of TARGET into unity groups
# (mrvn_unity_assign, BATCH sources at most, the headers of the sources' own
# folders and of HEADER_DIRS looked into) and makes TARGET a unity build of
# those groups. A source with the SKIP_UNITY_BUILD_INCLUSION property, or
# with compile options or definitions of its own, is compiled on its own.
#   mrvn_unity_groups(<target> BATCH <n> HEADER_DIRS <dirs...> [SOURCES <srcs...>])
# SOURCES defaults to the target's SOURCES property.
function(mrvn_unity_groups target)
  cmake_parse_arguments(ARG "" "BATCH" "HEADER_DIRS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    get_target_property(ARG_SOURCES ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
  endif()
  set(srcs)
  foreach(src IN LISTS ARG_SOURCES)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    if(dir AND NOT IS_ABSOLUTE ${src})
      set(src ${dir}/${src})
    endif()
    set(alone FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                     INCLUDE_DIRECTORIES)
      get_source_file_property(value ${src} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(NOT alone)
      list(APPEND srcs ${src})
    endif()
  endforeach()
  mrvn_unity_assign(${ARG_BATCH} "${ARG_HEADER_DIRS}" groups ${srcs})
  foreach(src group IN ZIP_LISTS srcs groups)
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${target}_${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A test fixture in an unnamed namespace is the base of the test classes
  # that GoogleTest defines; GCC warns about that once the source is
  # included by another, as every source of a group is.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
