#pragma once
// A fixed random seed in a run file, for every test that evolves: without
// one each evolution draws its own seed, so a test would see another model at
// each run and could pass or fail by chance (a constant model, an importance
// that sums to nothing). Tests that need two different models give two seeds.
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/General.h"

#include <string>

namespace testsupport {

inline constexpr long kTestSeed = 20261217;

// Writes the seed into the run file (a copy the test owns), which no program
// holds open.
inline void FixSeed(const std::string& runPath, long seed = kTestSeed)
{
    const auto [section, name] = runfile::SplitParamKey(runfile::keys::kSeed);
    runfile::SqliteDb db(runPath, runfile::SqliteDb::Mode::ReadWrite);
    runfile::writer::WriteParameter(db, {section, name, runfile::ParamValue::FromLong(seed)});
}

} // namespace testsupport
