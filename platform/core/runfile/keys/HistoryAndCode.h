#pragma once

// Run-parameter keys ("section#name"): the model history, the code generator and scoring.
// runfile/RunParameterKeys.h describes the contract.
namespace runfile::keys {

// hist: the model history
inline constexpr const char* kWorkingStatistic = "hist#WorkingStatistic";
// 1: the models' working statistics of sensitivity, specificity and the
// predictive values are percentages (runfile/WorkStatRates.h).
inline constexpr const char* kRatesInPercent = "hist#RatesInPercent";

// res_code: the code generator
inline constexpr const char* kCodeLanguage = "res_code#Language";
inline constexpr const char* kCodeGrammarType = "res_code#GrammarType";
inline constexpr const char* kCodeOutputType = "res_code#OutputType";
inline constexpr const char* kCodeUseFieldNames = "res_code#UseFieldNames";
inline constexpr const char* kCodeTextOnly = "res_code#TextOnly";
inline constexpr const char* kCodeTreeZoom = "res_code#TreeZoom";
// Scoring of new data: output path, content and separator codes.
inline constexpr const char* kScoringPath = "scoring#Path";
inline constexpr const char* kScoringOutputContent = "scoring#OutputContent";
inline constexpr const char* kScoringSeparator = "scoring#Separator";

} // namespace runfile::keys
