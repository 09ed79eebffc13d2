#pragma once

// Type codes of run parameters, as the run file's RunParameters.valtype and
// the parameter store keep them (variant type numbers). Codes outside this
// list (26 to 29, the data fields of result labels) are stored and returned
// unchanged.
enum RunParameterType : long {
    kParamInteger = 2,
    kParamLong = 3,
    kParamDouble = 5,
    kParamString = 8,
    kParamBoolean = 11,
};
