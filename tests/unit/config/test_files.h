#pragma once

// Small helpers for the config tests: the private temporary directory and scoped changes to
// the environment.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace config_test {

// The tests' private directory, shared with every other test.
using TempDir = testsupport::TempDir;

using testsupport::ScopedEnv;

}  // namespace config_test
