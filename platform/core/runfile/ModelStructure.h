#pragma once
#include "platform/core/runfile/RunFileData.h"

#include <string>

namespace runfile {

// Limits of a stored model's structure.
inline constexpr long kMaxModelConstantsPerGene = 101;
inline constexpr long kMaxEngineKind = 3;
// Far above any chromosome the settings allow, so that no structure read
// from a file can size memory beyond it.
inline constexpr long kMaxModelCodes = 1L << 20;

// Checks the structure numbers of a model read from a file against the
// chromosome they describe: at least one gene, a head of at least one code,
// genes longer than their head, genes x gene length equal to the number of
// codes (computed without overflow), a known engine kind and a number of
// constants per gene within its limit. A model without codes (a new model
// has its structure but no program yet) passes when its numbers are not
// negative and describe at most kMaxModelCodes codes. Empty when the model is
// sound, otherwise what is wrong, for a message.
std::string CheckModelStructure(const StoredModel& model);

} // namespace runfile
