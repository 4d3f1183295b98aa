// The first line of a sandbox test's SetUp:
//
//   void SetUp() override { VISTREK_NEED_SANDBOX(); ... }
//
// Outside the sandbox the test skips, unless the run requires the sandbox
// (VISTREK_REQUIRE_SANDBOX=1, as scripts/test and CI set it): then it fails,
// so a broken sandbox can never pass for a green run.
#pragma once

#include <gtest/gtest.h>

#include "SimulatorProcess.h"

#define VISTREK_NEED_SANDBOX()                                              \
    do {                                                                    \
        if (!::vistrek::test::SimulatorProcess::sandboxAvailable()) {       \
            if (::vistrek::test::SimulatorProcess::sandboxRequired())       \
                FAIL() << "the sandbox is required here and missing; "      \
                       << ::vistrek::test::SimulatorProcess::kSkipReason;   \
            GTEST_SKIP() << ::vistrek::test::SimulatorProcess::kSkipReason; \
        }                                                                   \
    } while (false)
