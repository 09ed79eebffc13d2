#pragma once
// One real shell per test case (support/ShellHarness.h); the case calls
// Start() when it needs the window.
#include "support/ShellHarness.h"

#include <gtest/gtest.h>

namespace documenttest {

using shellharness::HubSpy;
using shellharness::Prompt;
using shellharness::ScriptedDialogs;

class DocumentShellFixture : public testing::Test, public shellharness::ShellHarness {
protected:
    void SetUp() override { Prepare(); }
    void TearDown() override { Finish(); }
};

} // namespace documenttest
