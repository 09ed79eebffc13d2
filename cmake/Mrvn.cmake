# Build helpers shared by every folder.

include(GoogleTest)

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

# Builds every test executable and what the tests load (the control library,
# the script helper, the run-time files), but not the program or the
# benchmarks: "cmake --build build --target mrvn_tests".
add_custom_target(mrvn_tests)

# The test main of the folders that drive real widgets, compiled once for all
# of them.
function(mrvn_add_qt_test_main)
  if(TARGET mrvn_qt_test_main)
    return()
  endif()
  add_library(mrvn_qt_test_main OBJECT ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp)
  target_link_libraries(mrvn_qt_test_main PUBLIC GTest::gmock Qt6::Widgets)
  if(MRVN_TEST_CODE_FLAGS)
    separate_arguments(test_flags UNIX_COMMAND "${MRVN_TEST_CODE_FLAGS}")
    target_compile_options(mrvn_qt_test_main PRIVATE ${test_flags})
  endif()
  if(MRVN_PLAIN_TEST_CODE)
    target_compile_options(mrvn_qt_test_main PRIVATE -fno-sanitize=all)
  endif()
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
#   mrvn_add_layer(<target> [SHARED] LIBS <libs...>)
function(mrvn_add_layer target)
  cmake_parse_arguments(ARG "SHARED" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_SHARED)
    add_library(${target} SHARED ${srcs})
  else()
    add_library(${target} STATIC ${srcs})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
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
    mrvn_add_qt_test_main()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "test_${rel}")
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_QT_APP)
    set(main_lib mrvn_qt_test_main)
  else()
    set(main_lib GTest::gmock GTest::gtest_main)
  endif()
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
  if(MRVN_TEST_CODE_FLAGS)
    separate_arguments(test_flags UNIX_COMMAND "${MRVN_TEST_CODE_FLAGS}")
    target_compile_options(${name} PRIVATE ${test_flags})
  endif()
  if(MRVN_PLAIN_TEST_CODE)
    target_compile_options(${name} PRIVATE -fno-sanitize=all)
    target_compile_definitions(${name} PRIVATE MRVN_ADDRESS_SANITIZER=1)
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
endfunction()
