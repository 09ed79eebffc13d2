#pragma once
// One real shell per test case (support/ShellHarness.h); the case calls
// Start() when it needs the window.
#include "support/ShellHarness.h"

#include <gtest/gtest.h>

namespace documenttest {

using shelltest::HubSpy;
using shelltest::Prompt;
using shelltest::ScriptedDialogs;

class DocumentShellFixture : public testing::Test, public shelltest::ShellHarness {
protected:
    void SetUp() override { Prepare(); }
    void TearDown() override { Finish(); }
};

} // namespace documenttest
