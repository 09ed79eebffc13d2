# The grouping of test sources for the unity build (cmake/MrvnUnity.cmake):
# which file-level names a source is seen to define, and that sources which
# define a name in common never share a group.
# In: SCRATCH (a folder this check may empty).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/MrvnUnity.cmake)

function(expect what got want)
  if(NOT "${got}" STREQUAL "${want}")
    message(SEND_ERROR "${what}: got \"${got}\", want \"${want}\"")
  endif()
endfunction()

# One line of source and the names it defines ("" for none). A "|" stands
# for the list separator, which cannot be written in a list element.
set(cases
  "std::vector<Record> Records(long category, unsigned seed)|Records"
  "QString Name() {|Name"
  "static int Count(const std::string& s)|Count"
  "[[noreturn]] void OutOfRange() {|OutOfRange"
  "[[nodiscard]] [[maybe_unused]] static bool Valid(int v)|Valid"
  "__attribute__((target(\"avx2\"))) void Add4(double* out)|Add4"
  "constexpr int kRecords = 150000|kRecords"
  "const QStringList kColumns{|kColumns"
  "double kLimits[] = {|kLimits"
  "class StopFixture : public ::testing::Test {|StopFixture"
  "struct Case {|Case"
  "enum class Phase { Load, Run }|Phase"
  "using Rows = std::vector<int>|Rows"
  "#define OPEN_OR_SKIP(file, n) do {} while (0)|OPEN_OR_SKIP"
  "MATCHER_P(IsNear, value, \"\") {|IsNear"
  "Q_DECLARE_METATYPE(Record)|Record"
  "void StopFixture::SetUpTestSuite()|"
  "const bool kRegistered = (Widget::Register(), true)|kRegistered"
  "QString Widget::Caption(int width = Widget::Width()) const|"
  "QString StopFixture::Caption() const|"
  "TEST_F(StopFixture, StopsAtOnce) {|"
  "TEST(Records, AreSorted) {|"
  "INSTANTIATE_TEST_SUITE_P(All, Cases, testing::ValuesIn(kCases))|"
  "namespace {|"
  "using namespace std::chrono_literals|"
  "template <typename T>|"
  "#include \"Records.h\"|"
  "    int indented = Helper(1)|"
  "}  // namespace|")
foreach(c IN LISTS cases)
  string(FIND "${c}" "|" bar REVERSE)
  string(SUBSTRING "${c}" 0 ${bar} line)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${c}" ${from} -1 want)
  set(lines "${line}")
  mrvn_line_names(lines got)
  expect("names of '${line}'" "${got}" "${want}")
endforeach()

# Whole files: names after a semicolon on a line, brackets and backslashes
# (which CMake's lists read specially) neither hide a later line's name nor
# invent one.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(WRITE "${SCRATCH}/a.cpp" "namespace {\nconstexpr char kOpen = '[';\nconst char* kPath = \"C:\\\\runs\";\nint Helper(int x) { return x; } int kNot = 1;\n[[noreturn]] void Fail() { throw 1; }\nstruct Shared {};\n}  // namespace\n")
mrvn_file_level_names("${SCRATCH}/a.cpp" got)
expect("names of a.cpp" "${got}" "kOpen;kPath;Helper;Fail;Shared")

# Grouping: b and d clash with a (Shared, Helper), c clashes with nothing;
# e includes a header (found under the headers' folder, through a header
# beside e) that declares a fake of the name that c defines, and f includes
# it too, which is no clash between e and f.
file(WRITE "${SCRATCH}/b.cpp" "struct Shared { int x; };\n")
file(WRITE "${SCRATCH}/c.cpp" "namespace {\nclass FakeRun {};\n}\nint Other() { return 2; }\n")
file(WRITE "${SCRATCH}/d.cpp" "static int Helper(int x) { return -x; }\nint Fourth() { return 4; }\n")
file(MAKE_DIRECTORY "${SCRATCH}/headers/support")
file(WRITE "${SCRATCH}/headers/support/Fakes.h" "#pragma once\nclass FakeRun {\n};\n")
file(WRITE "${SCRATCH}/Local.h" "#include \"support/Fakes.h\"\n")
file(WRITE "${SCRATCH}/e.cpp" "#include \"Local.h\"\nint Fifth() { return 5; }\n")
file(WRITE "${SCRATCH}/f.cpp" "#include \"support/Fakes.h\"\nint Sixth() { return 6; }\n")
# g and h use the same namespaces, in another order, and i another: i never
# joins them, nor a group of sources that use none.
file(WRITE "${SCRATCH}/g.cpp" "using namespace engine;\nusing namespace runfile;\nint Seventh() { return 7; }\n")
file(WRITE "${SCRATCH}/h.cpp" "using namespace runfile;\nusing namespace engine;\nint Eighth() { return 8; }\n")
file(WRITE "${SCRATCH}/i.cpp" "using namespace engine;\nint Ninth() { return 9; }\n")
set(files)
foreach(f a b c d e f g h i)
  list(APPEND files "${SCRATCH}/${f}.cpp")
endforeach()
#          batch  groups of a b c d e f g h i
set(table "8      0,1,0,1,1,1,2,2,3"
          "3      0,1,0,1,1,2,3,3,4"
          "1      0,1,2,3,4,5,6,7,8")
foreach(row IN LISTS table)
  string(REGEX MATCH "^([0-9]+) +(.*)$" _ "${row}")
  set(batch ${CMAKE_MATCH_1})
  set(want "${CMAKE_MATCH_2}")
  mrvn_unity_assign(${batch} "${SCRATCH}/headers" got ${files})
  string(REPLACE ";" "," got "${got}")
  expect("groups with batch ${batch}" "${got}" "${want}")
endforeach()

# A source defines the functions that its own header declares for the other
# sources, which share its group all the same; a helper of the same name in
# another source's unnamed namespace would be one more overload for the
# sources that include the header, and never joins them.
file(WRITE "${SCRATCH}/Format.h" "#pragma once\nnamespace text {\nQString Format(double v);\n}\n")
file(WRITE "${SCRATCH}/Format.cpp" "#include \"Format.h\"\nnamespace text {\nQString Format(double v) { return {}; }\n}\n")
file(WRITE "${SCRATCH}/Report.cpp" "#include \"Format.h\"\nQString Report() { return text::Format(1); }\n")
file(WRITE "${SCRATCH}/Table.cpp" "namespace {\nQString Format(int v) { return {}; }\n}\n")
set(files)
foreach(f Format Report Table)
  list(APPEND files "${SCRATCH}/${f}.cpp")
endforeach()
mrvn_unity_assign(8 "${SCRATCH}/headers" got ${files})
string(REPLACE ";" "," got "${got}")
expect("groups of a source, its header's user and a helper of the header's name" "${got}" "0,0,1")

# A library's groups, as a configured project forms them: the sources that
# get compile options or definitions of their own, or are kept out of the
# groups, after the target is made, are compiled on their own.
set(project "${SCRATCH}/project")
file(MAKE_DIRECTORY "${project}")
foreach(f a b fast defined kept)
  file(WRITE "${project}/${f}.cpp" "int ${f}_value() { return 1; }\n")
endforeach()
file(WRITE "${project}/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.25)
project(unity_check LANGUAGES CXX)
set(MRVN_UNITY_LIBS ON)
include(\"${CMAKE_CURRENT_LIST_DIR}/../../cmake/Mrvn.cmake\")
add_library(layer STATIC a.cpp b.cpp fast.cpp defined.cpp kept.cpp)
mrvn_unity_code(layer)
set_source_files_properties(fast.cpp PROPERTIES COMPILE_OPTIONS -O3)
set_source_files_properties(defined.cpp PROPERTIES COMPILE_DEFINITIONS ONE=1)
set_source_files_properties(kept.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
cmake_language(DEFER CALL cmake_language EVAL CODE [[
  set(out)
  foreach(f a b fast defined kept)
    get_source_file_property(g \${f}.cpp UNITY_GROUP)
    list(APPEND out \"\${f}=\${g}\")
  endforeach()
  get_target_property(unity layer UNITY_BUILD)
  file(WRITE \"\${CMAKE_BINARY_DIR}/groups.txt\" \"\${out};unity=\${unity}\")
]])
")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${project}" -B "${project}/build" -G Ninja
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
expect("configuring the project (${out})" "${rc}" "0")
file(READ "${project}/build/groups.txt" got)
expect("groups of the library's sources" "${got}"
       "a=layer_0;b=layer_0;fast=NOTFOUND;defined=NOTFOUND;kept=NOTFOUND;unity=ON")
