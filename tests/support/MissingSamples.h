#pragma once
// What a test does when the sample or default runs it needs were not built: a
// developer's partial build skips it, while CI (the CI variable set) fails it,
// so a broken sample generation cannot leave the suite green by skipping.
#include "tests/support/MissingTools.h"

namespace testsupport {

inline ::testing::TestPartResult::Type MissingRunsResult() { return MissingResult(); }

} // namespace testsupport

// Ends the test: skipped outside CI, failed under CI.
#define MRVN_RUNS_NOT_BUILT(what) \
    return GTEST_MESSAGE_(what " are not built", ::testsupport::MissingRunsResult())
#define MRVN_SAMPLES_NOT_BUILT() MRVN_RUNS_NOT_BUILT("the sample runs")
