# Build helpers shared by every folder.

include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/MrvnUnity.cmake)

# ON: each GoogleTest case is a CTest test of its own ("ctest -R Suite.Name").
# OFF: one CTest test per test executable, far fewer processes (the
# sanitizer run uses this).
option(MRVN_TEST_CASES "Register every test case with CTest" ON)

# In a sanitizer build: the tests' own code compiled without the sanitizers,
# which halves its compile time (the code under test keeps them, and the test
# programs link their run-time). scripts/sanitize.sh leaves it off, so that
# the tests' own reads and writes are checked too.
option(MRVN_PLAIN_TEST_CODE "Compile the test folders without -fsanitize" OFF)

# Extra compiler flags for the tests' own code only, e.g. "-O0 -g0": the test
# sources are the larger part of the build and gain little from the
# optimiser, while the code they drive keeps the build type's flags. CI sets it.
set(MRVN_TEST_CODE_FLAGS "" CACHE STRING "Extra compile flags for the test folders")

# A unity build of the tests' own code: the sources of a test folder are
# compiled in groups, each group as one source, so that the templates of
# GoogleTest, Qt and the standard library that every test source instantiates
# are compiled once a group instead of once a source (about half the work of
# a test folder). CI and the sanitizer run turn it on; the default keeps one
# object per source, for quick rebuilds of the one test being changed.
option(MRVN_UNITY_TESTS "Compile the test folders' sources in groups (unity build)" OFF)
set(MRVN_UNITY_TESTS_BATCH 8 CACHE STRING "Most sources in one group of a test folder's unity build")

# The same for the product's code: the platform layers, the control library
# and the shell, whose sources include the same headers of the project, Qt
# and the standard library and instantiate the same templates. CI and the
# sanitizer run turn it on; the default keeps one object per source, for
# quick rebuilds, and the code that users run compiled source by source.
option(MRVN_UNITY_LIBS "Compile the layers', the control library's and the shell's sources in groups (unity build)" OFF)
set(MRVN_UNITY_LIBS_BATCH 8 CACHE STRING "Most sources in one group of a library's unity build")

# Makes TARGET, a library of the product's code, a unity build with
# MRVN_UNITY_LIBS. The groups are formed once the folder's CMakeLists.txt
# has been read, so that the source properties it sets after making the
# target (a source compiled with options of its own, or kept out of the
# groups with SKIP_UNITY_BUILD_INCLUSION) are seen.
function(mrvn_unity_code target)
  if(MRVN_UNITY_LIBS)
    cmake_language(EVAL CODE "
      cmake_language(DEFER CALL mrvn_unity_groups [[${target}]]
        BATCH [[${MRVN_UNITY_LIBS_BATCH}]] HEADER_DIRS [[${CMAKE_SOURCE_DIR}]])")
  endif()
endfunction()

# Builds every test executable and what the tests load (the control library,
# the script helper, the run-time files), but not the program or the
# benchmarks: "cmake --build build --target mrvn_tests".
add_custom_target(mrvn_tests)

# The headers that are precompiled (MRVN_PCH): those that most sources
# include and that never change with the project's own code, so that the
# precompiled header is built once per build folder. The standard library's
# go to every target that uses a precompiled header, Qt's widgets to the
# targets that build widgets, GoogleTest's to the test programs.
set(MRVN_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <filesystem> <fstream> <functional>
  <limits> <map> <memory> <mutex> <optional> <random> <set> <span> <sstream> <string>
  <thread> <utility> <vector>)
set(MRVN_PCH_QT_WIDGETS
  <QString> <QStringList> <QVariant> <QObject> <QPointer> <QLocale> <QTimer> <QFile> <QFileInfo>
  <QDir> <QUrl> <QRegularExpression> <QApplication> <QClipboard> <QKeyEvent> <QPainter>
  <QWidget> <QDialog> <QLabel> <QPushButton> <QCheckBox> <QRadioButton> <QComboBox> <QLineEdit>
  <QMenu> <QAction> <QTreeWidget> <QTableWidget> <QHeaderView> <QTabWidget> <QBoxLayout>
  <QGridLayout>)
set(MRVN_PCH_GTEST <gtest/gtest.h>)

# Gives TARGET a precompiled header of the standard library's headers, and
# of Qt's widgets with WIDGETS. The layers that build widgets, the control
# library and the shell are compiled with the same options, so they share
# one header of the standard library and Qt's widgets, built once by a
# library of its own (mrvn_code_pch_widgets); a target whose options made
# it unusable fails to compile ("-Werror=invalid-pch") rather than parsing
# the headers itself unnoticed.
#   mrvn_precompile(<target> [WIDGETS])
function(mrvn_precompile target)
  cmake_parse_arguments(ARG "WIDGETS" "" "" ${ARGN})
  if(NOT MRVN_PCH)
    return()
  endif()
  if(NOT ARG_WIDGETS)
    target_precompile_headers(${target} PRIVATE ${MRVN_PCH_STD})
    return()
  endif()
  set(donor mrvn_code_pch_widgets)
  if(NOT TARGET ${donor})
    set(src ${CMAKE_BINARY_DIR}/${donor}.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "// The precompiled header's own source: nothing of its own.\n")
    endif()
    add_library(${donor} OBJECT EXCLUDE_FROM_ALL ${src})
    set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${donor} PRIVATE Qt6::Widgets)
    target_precompile_headers(${donor} PRIVATE ${MRVN_PCH_STD} ${MRVN_PCH_QT_WIDGETS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
  target_compile_options(${target} PRIVATE -Werror=invalid-pch)
endfunction()

# The compile options of the tests' own code (see MRVN_TEST_CODE_FLAGS and
# MRVN_PLAIN_TEST_CODE). Qt's targets bring -fPIC; every test program takes
# it, with Qt or without, so that they can share one precompiled header.
function(mrvn_test_code_options target)
  target_compile_options(${target} PRIVATE -fPIC)
  if(MRVN_TEST_CODE_FLAGS)
    separate_arguments(test_flags UNIX_COMMAND "${MRVN_TEST_CODE_FLAGS}")
    target_compile_options(${target} PRIVATE ${test_flags})
  endif()
  if(MRVN_PLAIN_TEST_CODE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    target_compile_definitions(${target} PRIVATE MRVN_ADDRESS_SANITIZER=1)
  endif()
endfunction()

# The precompiled header that every test program of one KIND shares: "qt"
# (the programs that drive widgets) or "plain". It is built once, by a
# program of its own that compiles as the test programs do; a test program
# whose options made that header unusable fails to compile
# ("-Werror=invalid-pch") rather than parsing the headers itself unnoticed.
function(mrvn_test_pch kind out_var)
  set(donor mrvn_test_pch_${kind})
  set(${out_var} ${donor} PARENT_SCOPE)
  if(TARGET ${donor})
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/tests/${donor}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "int main() { return 0; }\n")
  endif()
  add_executable(${donor} EXCLUDE_FROM_ALL ${src})
  set_target_properties(${donor} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/pch AUTOMOC OFF)
  set(headers ${MRVN_PCH_STD} ${MRVN_PCH_GTEST})
  if(kind STREQUAL qt)
    target_link_libraries(${donor} PRIVATE GTest::gtest Qt6::Widgets)
    list(APPEND headers ${MRVN_PCH_QT_WIDGETS})
  else()
    target_link_libraries(${donor} PRIVATE GTest::gtest)
  endif()
  mrvn_test_code_options(${donor})
  target_precompile_headers(${donor} PRIVATE ${headers})
endfunction()

# The test mains, compiled once for all the folders: "qt" for the folders
# that drive real widgets (one QApplication), "plain" for the others. Both
# give the test program a fresh folder of its own for the user's settings
# (tests/support/TestHome.h).
function(mrvn_add_test_main kind)
  set(target mrvn_${kind}_test_main)
  if(TARGET ${target})
    return()
  endif()
  if(kind STREQUAL qt)
    add_library(${target} OBJECT ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp)
    target_link_libraries(${target} PUBLIC GTest::gmock Qt6::Widgets)
  else()
    add_library(${target} OBJECT ${CMAKE_SOURCE_DIR}/tests/support/PlainTestMain.cpp)
    target_link_libraries(${target} PUBLIC GTest::gmock)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  mrvn_test_code_options(${target})
endfunction()

# Adds every direct or nested subfolder of DIR that holds a CMakeLists.txt,
# shallowest first, so each layer or test folder only has to exist to be built.
function(mrvn_add_subdirectories dir)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    return()
  endif()
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(sub ${l} DIRECTORY)
    add_subdirectory(${sub})
  endforeach()
endfunction()

# A platform layer made of every .cpp/.h in the current folder: static, or
# SHARED for a layer that both the program and the control library use, so
# that one process holds one copy of it.
# WIDGETS: the layer builds widgets, and Qt's widget headers are
# precompiled for it (MRVN_PCH).
#   mrvn_add_layer(<target> [SHARED] [WIDGETS] LIBS <libs...>)
function(mrvn_add_layer target)
  cmake_parse_arguments(ARG "SHARED;WIDGETS" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_SHARED)
    add_library(${target} SHARED ${srcs})
  else()
    add_library(${target} STATIC ${srcs})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  if(ARG_WIDGETS)
    mrvn_precompile(${target} WIDGETS)
  endif()
  mrvn_unity_code(${target})
endfunction()

# One test executable per folder, made of every .cpp in it, whose test cases
# are registered with CTest one by one and run offscreen. QT_APP gives it a main() that owns a QApplication.
# LABELS gives its tests CTest labels: "slow" marks the folders that start the
# whole shell, build large data sets or run outside tools, so that
# "ctest -LE slow" runs the quick ones in seconds.
#   mrvn_add_test_folder([QT_APP] [LABELS <labels...>] LIBS <libs...>)
function(mrvn_add_test_folder)
  cmake_parse_arguments(ARG "QT_APP" "" "LIBS;LABELS" ${ARGN})
  if(ARG_QT_APP)
    set(main_lib mrvn_qt_test_main)
    mrvn_add_test_main(qt)
  else()
    set(main_lib mrvn_plain_test_main)
    mrvn_add_test_main(plain)
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "test_${rel}")
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${main_lib})
  target_compile_definitions(${name} PRIVATE
    MRVN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MRVN_BIN_DIR="${MRVN_BIN_DIR}"
    MRVN_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  add_dependencies(${name} mrvn_runtime_files)
  add_dependencies(mrvn_tests ${name})
  mrvn_test_code_options(${name})
  if(MRVN_UNITY_TESTS)
    mrvn_unity_groups(${name} BATCH ${MRVN_UNITY_TESTS_BATCH} HEADER_DIRS ${CMAKE_SOURCE_DIR}/tests
                      SOURCES ${srcs})
  endif()
  if(MRVN_PCH)
    if(ARG_QT_APP)
      mrvn_test_pch(qt donor)
    else()
      mrvn_test_pch(plain donor)
    endif()
    target_precompile_headers(${name} REUSE_FROM ${donor})
    target_compile_options(${name} PRIVATE -Werror=invalid-pch)
  endif()
  if(NOT MRVN_TEST_CASES)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "MRVN_BIN_DIR=${MRVN_BIN_DIR};QT_QPA_PLATFORM=offscreen"
      TIMEOUT 1800)
    if(ARG_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    return()
  endif()
  set(label_properties)
  if(ARG_LABELS)
    # One label: a list would be split by the discovery, as above.
    list(GET ARG_LABELS 0 label)
    set(label_properties LABELS ${label})
  endif()
  # Each test case is a CTest test of its own ("ctest -R Suite.Name" runs
  # one). The list is read from the executable when CTest starts, so a
  # build does not run the tests' executables.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES
      # One variable per property: a list would be split by the discovery.
      ENVIRONMENT "MRVN_BIN_DIR=${MRVN_BIN_DIR}"
      ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen"
      ${label_properties}
      TIMEOUT 900)
endfunction()

# Extra compiler flags for the benchmarks' own code only. CI, which builds the
# benchmarks so that they keep compiling but never runs them, sets "-O0 -g0";
# the code they measure keeps the build type's flags. Leave it empty wherever
# the figures are read.
set(MRVN_BENCH_CODE_FLAGS "" CACHE STRING "Extra compile flags for the benchmarks' own code")

# A benchmark executable from the .cpp files of the current folder. Built by
# default, never run by CTest.
function(mrvn_add_bench_folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/bench ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "bench_${rel}")
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    MRVN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MRVN_BIN_DIR="${MRVN_BIN_DIR}")
  if(MRVN_BENCH_CODE_FLAGS)
    separate_arguments(bench_flags UNIX_COMMAND "${MRVN_BENCH_CODE_FLAGS}")
    target_compile_options(${name} PRIVATE ${bench_flags})
  endif()
endfunction()
