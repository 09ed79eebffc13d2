#pragma once

// Which fitness functions (the ids of "set_ff#ErrorType") take which
// parameter groups. The settings page shows these groups, the report prints
// them and the engine's fitness functions read them: all three use this one
// table.
namespace runfile::fitness {

inline constexpr long kCustom = 13;

// The cost/gain matrix "set_ff#CostGainTP/TN/FP/FN": the Cost/Gain Matrix
// functions of classification, logistic regression (23) and logic (35).
bool UsesCostGainMatrix(long id);
// The output bounds "set_ff#LimiteOutOfRangeLowerBound/UpperBound": the
// "Bounded" functions.
bool UsesBounds(long id);
// "set_ff#Increment": the weighted functions 80-85 and 98-100.
bool UsesIncrement(long id);
// The reference model "set_ff#RelativeSimpleModel": functions measured
// against a simple model (the relative errors RSE, RRSE, RAE in all their
// variants, and the relative-hits functions).
bool UsesRelativeSimpleModel(long id);
// "set_ff#Reward" and "set_ff#Punishment".
bool UsesReward(long id);

} // namespace runfile::fitness
