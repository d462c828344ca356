// Merging the application's entries into the user's ~/.cursor/hooks.json.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "agent_integration/builders.h"
#include "support/script_env.h"

namespace qz_settings::testing {
namespace {

const fs::path kNotify = "/home/u/.quorvex/hooks/cursor-notify.sh";
const util::Json kOwn = {{"command", "\"/home/u/.quorvex/hooks/cursor-notify.sh\""}};

util::Json merged(const std::string& json) { return shell_hooks::merge_cursor_hooks(parse_json(json), kNotify); }

TEST(CursorHooks, EmptyDocumentGetsVersionAndEveryManagedKey) {
  util::Json doc = merged("{}");
  EXPECT_EQ(doc["version"], 1);
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc["hooks"].items()) {
    keys.push_back(k);
    EXPECT_EQ(v, util::Json::array({kOwn})) << k;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"beforeSubmitPrompt", "stop", "sessionStart", "sessionEnd",
                                            "beforeShellExecution", "afterShellExecution", "beforeReadFile",
                                            "afterFileEdit", "preToolUse", "postToolUse", "postToolUseFailure",
                                            "afterAgentResponse", "afterAgentThought"}));
}

TEST(CursorHooks, MergeCases) {
  struct Case {
    const char* name;
    std::string before;  // the value of hooks.stop
    util::Json after;
  };
  util::Json user = {{"command", "./my-hook.sh"}};
  util::Json legacy = {{"command", "bash /home/u/.quorvex/hooks/notify.sh"}};
  util::Json other_own = {{"command", "/other/.quorvex-dev/hooks/cursor-notify.sh"}};
  const Case cases[] = {
      {"user and own entries stay", util::Json::array({user, kOwn}).dump(), util::Json::array({user, kOwn})},
      {"own entry appended after the user's", util::Json::array({user}).dump(), util::Json::array({user, kOwn})},
      {"legacy entry replaced", util::Json::array({legacy}).dump(), util::Json::array({kOwn})},
      {"another data dir's entry prevents a duplicate", util::Json::array({other_own}).dump(),
       util::Json::array({other_own})},
      {"empty list", "[]", util::Json::array({kOwn})},
      {"single user object", user.dump(), util::Json::array({user, kOwn})},
      {"single legacy object", legacy.dump(), util::Json::array({kOwn})},
      {"single own object", other_own.dump(), util::Json::array({other_own})},
      {"a string", "\"x\"", util::Json::array({"x", kOwn})},
  };
  for (const Case& c : cases) {
    util::Json doc = merged(R"({"version":2,"hooks":{"stop":)" + c.before + "}}");
    EXPECT_EQ(doc["version"], 2) << c.name;
    EXPECT_EQ(doc["hooks"]["stop"], c.after) << c.name;
    // Merging again changes nothing.
    EXPECT_EQ(shell_hooks::merge_cursor_hooks(doc, kNotify), doc) << c.name;
  }
}

TEST(CursorHooks, RetiredKeysLoseOnlyOurEntries) {
  util::Json doc = merged(R"({"hooks":{"beforeMCPExecution":[{"command":"/u/mine.sh"},{"command":"x/cursor-notify.sh"}],
                                      "afterMCPExecution":[{"command":"y/cursor-notify.sh"}]}})");
  EXPECT_EQ(doc["hooks"]["beforeMCPExecution"], parse_json(R"([{"command":"/u/mine.sh"}])"));
  EXPECT_FALSE(doc["hooks"].contains("afterMCPExecution"));
}

TEST(CursorHooks, HooksThatAreNotAnObjectAreLeftAlone) {
  EXPECT_EQ(merged(R"({"hooks":"custom"})"), parse_json(R"({"hooks":"custom","version":1})"));
}

class CursorHooksFile : public ::testing::Test {
 protected:
  fs::path file() const { return env.home() / ".cursor" / "hooks.json"; }
  void install() {
    ::testing::internal::CaptureStderr();
    env.install();
    stderr_text = ::testing::internal::GetCapturedStderr();
  }
  ScriptEnv env;
  std::string stderr_text;
};

TEST_F(CursorHooksFile, BrokenUserFilesAreNeverReplaced) {
  fs::create_directories(file().parent_path());
  for (const std::string& text : {std::string("{ not json"), std::string("[1, 2]")}) {
    ASSERT_TRUE(util::fs::write_atomic(file(), text));
    install();
    EXPECT_EQ(read_file(file()), text);
    EXPECT_NE(stderr_text.find("[settings] Failed to parse Cursor hooks"), std::string::npos) << stderr_text;
  }
}

TEST_F(CursorHooksFile, SymlinkModeAndUnchangedFileAreKept) {
  fs::create_directories(env.home() / "dotfiles");
  fs::path target = env.home() / "dotfiles" / "cursor-hooks.json";
  ASSERT_TRUE(util::fs::write_atomic(target, R"({"version":1,"hooks":{"stop":[{"command":"./mine.sh"}]}})", {.mode = 0640}));
  fs::create_directories(file().parent_path());
  fs::create_symlink(target, file());
  install();
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(mode_of(target), 0640u);
  util::Json doc = parse_json(read_file(target));
  EXPECT_EQ(doc["hooks"]["stop"].size(), 2u);
  EXPECT_EQ(doc["hooks"]["stop"][0]["command"], "./mine.sh");

  struct stat before {};
  ::stat(target.c_str(), &before);
  install();
  struct stat after {};
  ::stat(target.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged file is not rewritten";
}

}  // namespace
}  // namespace qz_settings::testing
