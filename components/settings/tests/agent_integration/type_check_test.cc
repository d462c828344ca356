// The generated Pi extension and OpenCode plugin, type-checked against the
// agents' own published types (installed by scripts/setup into .cache/npm;
// skipped where they are absent).
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/script_env.h"

namespace qz_settings::testing {
namespace {

class AgentTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("QZ_TEST_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "QZ_TEST_SOURCE_DIR is not set";
    modules = fs::path(source).parent_path().parent_path() / ".cache" / "npm" / "node_modules";
    for (const char* needed : {"typescript/bin/tsc", "@mariozechner/pi-coding-agent/package.json",
                               "@opencode-ai/plugin/package.json", "typebox/package.json"}) {
      if (!fs::exists(modules / needed)) GTEST_SKIP() << "not installed: " << (modules / needed);
    }
    ::testing::internal::CaptureStderr();
    env.install();
    ::testing::internal::GetCapturedStderr();
    // Module resolution looks for node_modules beside the checked files.
    fs::create_directory_symlink(modules, env.tmp() / "node_modules");
  }

  void type_check(const std::string& entry, bool allow_js) {
    util::Json config = {{"compilerOptions",
                          {{"target", "ES2022"},
                           {"module", "ESNext"},
                           {"moduleResolution", "Bundler"},
                           {"noEmit", true},
                           {"strict", false},
                           {"skipLibCheck", true},
                           {"allowJs", allow_js},
                           {"checkJs", allow_js},
                           {"types", util::Json::array({"node"})}}},
                         {"files", util::Json::array({entry})}};
    ASSERT_TRUE(util::fs::write_atomic(env.tmp() / "tsconfig.json", config.dump()));
    auto result = env.run({"node", (modules / "typescript/bin/tsc").string(), "-p", (env.tmp() / "tsconfig.json").string()},
                          env.base_env(), std::nullopt, env.tmp(), std::chrono::seconds(120));
    EXPECT_EQ(result.code, 0) << result.out << result.err;
  }

  ScriptEnv env;
  fs::path modules;
};

TEST_F(AgentTypes, PiExtensionMatchesTheExtensionApi) {
  fs::copy_file(env.hooks() / "pi-quorvex.ts", env.tmp() / "pi-quorvex.ts");
  type_check("pi-quorvex.ts", false);
}

TEST_F(AgentTypes, OpenCodePluginIsAPlugin) {
  fs::copy_file(env.hooks() / "opencode" / "plugins" / "quorvex-notify.js", env.tmp() / "quorvex-notify.js");
  ASSERT_TRUE(util::fs::write_atomic(env.tmp() / "check.ts",
                                     "import type { Plugin } from \"@opencode-ai/plugin\";\n"
                                     "import { QuorvexNotifyPlugin } from \"./quorvex-notify.js\";\n"
                                     "export const check: Plugin = QuorvexNotifyPlugin;\n"));
  type_check("check.ts", true);
}

}  // namespace
}  // namespace qz_settings::testing
