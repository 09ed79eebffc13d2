# Writes the full truth table of a Boolean function as CSV, one row per
# combination of the inputs, the first input the most significant bit:
#
#   cmake -DTABLE=<parity4|majority5|full_adder_carry> -DOUT=<file.csv> -P TruthTable.cmake
#
#   parity4           inputs b0..b3, out 1 when an even number of them is 1
#   majority5         inputs b0..b4, out 1 when three or more of them are 1
#   full_adder_carry  inputs a, b, carry_in, carry_out the carry of a + b + carry_in
if(TABLE STREQUAL "parity4")
  set(inputs b0 b1 b2 b3)
  set(response out)
elseif(TABLE STREQUAL "majority5")
  set(inputs b0 b1 b2 b3 b4)
  set(response out)
elseif(TABLE STREQUAL "full_adder_carry")
  set(inputs a b carry_in)
  set(response carry_out)
else()
  message(FATAL_ERROR "unknown truth table '${TABLE}'")
endif()
if(NOT OUT)
  message(FATAL_ERROR "OUT names no file")
endif()

list(LENGTH inputs n)
list(JOIN inputs "," header)
set(text "${header},${response}\n")
math(EXPR last "(1 << ${n}) - 1")
foreach(row RANGE 0 ${last})
  set(line "")
  set(ones 0)
  foreach(bit RANGE 1 ${n})
    math(EXPR value "(${row} >> (${n} - ${bit})) & 1")
    math(EXPR ones "${ones} + ${value}")
    string(APPEND line "${value},")
  endforeach()
  if(TABLE STREQUAL "parity4")
    math(EXPR out "1 - ${ones} % 2")
  else()
    # Majority of five and the carry (the majority of a, b and the carry in).
    math(EXPR twice "${ones} * 2")
    if(twice GREATER n)
      set(out 1)
    else()
      set(out 0)
    endif()
  endif()
  string(APPEND text "${line}${out}\n")
endforeach()
file(WRITE "${OUT}.part" "${text}")
file(RENAME "${OUT}.part" "${OUT}")
