// Program detection, the time-limited runner, model listings and the model caches.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "settings/model_detection.h"
#include "settings/tool_detection.h"
#include "support/rfc3339.h"
#include "support/script_env.h"

namespace qz_settings::tool_status {
namespace {

using qz_settings::testing::ScriptEnv;
using qz_settings::testing::read_file;
using qz_settings::testing::write_executable;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ToolDetection, KnownProgramsTable) {
  ASSERT_EQ(known_tools().size(), 16u);
  EXPECT_EQ(known_tools().front().key, "git");
  EXPECT_EQ(known_tools().back().key, "opencode");
  EXPECT_EQ(tool_def("Claude"), nullptr);
  ASSERT_NE(tool_def("claude"), nullptr);
  EXPECT_EQ(tool_def("claude")->display_name, "Claude Code");
  EXPECT_EQ(tool_def("factory")->command, "droid");
  EXPECT_EQ(tool_def("gemini")->display_name, "Gemini Legacy");
  EXPECT_EQ(tool_def("git")->description, "Recommended \u2014 version control");
}

TEST(ToolDetection, PathWithoutShims) {
  EXPECT_EQ(path_without_shims("/usr/bin:/home/u/.quorvex/bin::/opt/bin"), "/usr/bin::/opt/bin");
  EXPECT_EQ(path_without_shims("/home/u/.quorvex-dev/bin/:/x/.quorvex-dev/bin"), "/home/u/.quorvex-dev/bin/");
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::unsetenv("PATH");
  EXPECT_EQ(path_without_shims(std::nullopt), "");
  // Nothing can be found on an empty PATH.
  EXPECT_EQ(resolve_tool_path_with_path("sh", std::nullopt), std::nullopt);
  ::setenv("PATH", saved.c_str(), 1);
}

TEST(ToolDetection, RunnerAnswersOnlyForCleanExits) {
  const std::string path = "/usr/bin:/bin";
  EXPECT_EQ(run_command_with_timeout("sh", {"-c", "printf ok"}, 2000ms, path), "ok");
  EXPECT_EQ(run_command_with_timeout("sh", {"-c", "echo out; exit 1"}, 2000ms, path), std::nullopt);
  EXPECT_EQ(run_command_with_timeout("sh", {"-c", "printf '\\377'"}, 2000ms, path), std::nullopt);
  EXPECT_EQ(run_command_with_timeout("no-such-program-here", {}, 2000ms, path), std::nullopt);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_command_with_timeout("sh", {"-c", "echo early; sleep 10"}, 300ms, path), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // A child that exits cleanly while a descendant still holds the output
  // answers with what it wrote, without waiting for the descendant.
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_command_with_timeout("sh", {"-c", "(sleep 10) & echo hi"}, 300ms, path), "hi\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // The child's PATH has the wrapper folders removed.
  EXPECT_EQ(run_command_with_timeout("sh", {"-c", "printf %s \"$PATH\""}, 2000ms, "/x/.quorvex/bin:/usr/bin:/bin"),
            "/usr/bin:/bin");
}

class FakeWhich : public ::testing::Test {
 protected:
  void SetUp() override {
    write_executable(env.real_bin() / "which", R"SH(#!/bin/sh
case "$1" in
  claude) printf '  %s/claude  \nsecond line\n' "$FAKE_DIR" ;;
  codex) printf '   \n' ;;
  git) printf '%s/git\n' "$FAKE_DIR" ;;
  *) exit 1 ;;
esac
)SH");
    write_executable(env.real_bin() / "claude", "#!/bin/sh\n");
    write_executable(env.real_bin() / "git", "#!/bin/sh\n");
    ::setenv("FAKE_DIR", env.real_bin().c_str(), 1);
  }
  std::string search() const { return env.real_bin().string(); }
  ScriptEnv env;
};

TEST_F(FakeWhich, ResolvesTheFirstLineTrimmed) {
  EXPECT_EQ(resolve_tool_path_with_path("claude", search()), (env.real_bin() / "claude").string());
  EXPECT_EQ(resolve_tool_path_with_path("codex", search()), std::nullopt);
  EXPECT_EQ(resolve_tool_path_with_path("gh", search()), std::nullopt);
}

TEST_F(FakeWhich, CheckReusesRecentAnswersOnly) {
  auto ago = [](std::chrono::seconds s) { return format_rfc3339_utc(std::chrono::system_clock::now() - s); };
  std::string claude = (env.real_bin() / "claude").string();
  std::map<std::string, ToolEntry> previous{
      {"claude", {true, ago(599s), "/elsewhere/claude", true}},  // reused while the path exists
      {"codex", {true, ago(5s), std::nullopt, false}},          // no path: probed
      {"gh", {false, ago(5s), std::nullopt, true}},             // still missing: stays dismissed
      {"git", {false, ago(5s), std::nullopt, true}},            // found now: not dismissed
      {"old-tool", {true, ago(5s), "/x", false}},
  };
  previous["claude"].resolved_path = claude;
  auto checked = check_all_tools_with_path(previous, search());
  EXPECT_EQ(checked.size(), 16u);
  EXPECT_FALSE(checked.contains("old-tool"));
  EXPECT_EQ(checked["claude"].last_checked, previous["claude"].last_checked);
  EXPECT_FALSE(checked["claude"].dismissed);
  EXPECT_FALSE(checked["codex"].installed);
  EXPECT_TRUE(checked["gh"].dismissed);
  EXPECT_TRUE(checked["git"].installed);
  EXPECT_FALSE(checked["git"].dismissed);
  EXPECT_EQ(checked["git"].resolved_path, (env.real_bin() / "git").string());
  EXPECT_EQ(checked["codex"].last_checked, checked["git"].last_checked);

  for (const std::string& stale : {ago(600s), ago(-60s)}) {
    std::map<std::string, ToolEntry> old{{"claude", {true, stale, "/gone/claude", false}}};
    old["claude"].resolved_path = claude;
    EXPECT_NE(check_all_tools_with_path(old, search())["claude"].last_checked, stale) << stale;
  }
  std::map<std::string, ToolEntry> deleted{{"claude", {true, ago(5s), "/deleted/claude", false}}};
  auto again = check_all_tools_with_path(deleted, search());
  EXPECT_EQ(again["claude"].resolved_path, claude);
}

TEST(ModelParsers, Codex) {
  EXPECT_EQ(parse_codex_models(R"({"models":[{"slug":"o3"},{"slug":"gpt-5.4"},{"slug":"GPT-5.5"},
              {"slug":"hidden","visibility":"hide"},{"slug":1,"id":"from-id"},{"id":"b-model","visibility":"LIST"},
              {"slug":"O3"}]})"),
            (std::vector<std::string>{"GPT-5.5", "gpt-5.4", "b-model", "o3"}));
  EXPECT_EQ(parse_codex_models(R"([{"slug":"x"}])"), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(parse_codex_models("Error: not logged in").empty());
}

TEST(ModelParsers, LineReaders) {
  EXPECT_EQ(parse_cursor_models("\x1b[1mAvailable models\x1b[0m\nauto - Auto\ngpt-5 - GPT 5\nno separator\n"
                                "two words - x\ngpt-5 - again\r\n"),
            (std::vector<std::string>{"auto", "gpt-5", "gpt-5"}));
  EXPECT_EQ(parse_opencode_models("anthropic/claude-sonnet-4 extra\n\n  openai/gpt-5\n"),
            (std::vector<std::string>{"anthropic/claude-sonnet-4", "openai/gpt-5"}));
  EXPECT_EQ(parse_factory_droid_models("Usage: droid exec\nclaude-x ignored\nAvailable Models:\n"
                                       "  claude-opus-4  (default)\n  -m flag\n  gpt-5\n  gpt-5\nAvailable Models:\n"
                                       "  glm-4\n\n  after-blank\n"),
            (std::vector<std::string>{"claude-opus-4", "gpt-5", "glm-4"}));
  EXPECT_EQ(parse_factory_droid_models("available models:\n  a\nOptions:\n  b\n"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(parse_pi_models("provider   model            context\nanthropic  claude-sonnet-4  200k\n"
                            "openai     openai/gpt-5     400k\nanthropic  claude-sonnet-4\nlonely\n"),
            (std::vector<std::string>{"anthropic/claude-sonnet-4", "openai/gpt-5"}));
}

TEST(ModelParsers, PiRpc) {
  std::string output =
      R"({"type":"response","command":"get_available_models","success":true,"data":{"models":[{"id":" m1 ","provider":"anthropic"},{"id":"openai/m2","provider":"openai"},{"id":"bare"},{"id":""}]}})"
      "\nnot json\n"
      R"({"type":"response","command":"get_available_models","success":"true","data":{"models":[{"id":"x"}]}})"
      "\n"
      R"({"type":"response","command":"get_available_models","success":false,"data":{"models":[{"id":"y"}]}})"
      "\n"
      R"({"type":"response","command":"get_available_models","success":true,"data":{"models":[{"id":"bare"},{"id":"z","provider":"  "}]}})";
  EXPECT_EQ(parse_pi_rpc_models(output), (std::vector<std::string>{"anthropic/m1", "openai/m2", "bare", "z"}));
}

TEST(ModelParsers, StripAnsiCodes) {
  EXPECT_EQ(strip_ansi_codes("\x1b[1;32mgreen\x1b[0m plain"), "green plain");
  EXPECT_EQ(strip_ansi_codes("a\x1b]0;title\x07" "b\x1b]8;;x\x1b\\c"), "abc");
  EXPECT_EQ(strip_ansi_codes("x\x1b" "My\x1b(B"), "xy(B");
  EXPECT_EQ(strip_ansi_codes("cut\x1b[12"), "cut");
  EXPECT_EQ(strip_ansi_codes("osc\x1b]never ends"), "osc");
}

TEST(ModelCaches, RuntimeListsCountRealChangesOnly) {
  auto epoch = runtime_detected_models_epoch();
  set_runtime_detected_models_for_provider(AiProvider::Kiro, {});
  EXPECT_EQ(runtime_detected_models_epoch(), epoch);
  set_runtime_detected_models_for_provider(AiProvider::Kiro, {"a", "b"});
  set_runtime_detected_models_for_provider(AiProvider::Kiro, {"a", "b"});
  EXPECT_EQ(runtime_detected_models_epoch(), epoch + 1);
  EXPECT_EQ(runtime_detected_models_for_provider(AiProvider::Kiro), (std::vector<std::string>{"a", "b"}));

  DetectedModels into;
  into.set(AiProvider::Kiro, {"old"});
  into.set(AiProvider::Hermes, {"kept"});
  merge_runtime_detected_models_into(into);
  EXPECT_EQ(*into.find(AiProvider::Kiro), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*into.find(AiProvider::Hermes), (std::vector<std::string>{"kept"}));

  set_runtime_detected_models_for_provider(AiProvider::Kiro, {});
  EXPECT_EQ(runtime_detected_models_epoch(), epoch + 2);
  EXPECT_EQ(runtime_detected_models_for_provider(AiProvider::Kiro), std::nullopt);
}

TEST(ModelCaches, DetectedModelsFile) {
  ScriptEnv env;
  fs::path path = *detected_models_cache_path();
  EXPECT_EQ(path, env.data() / "detected-models.json");
  EXPECT_TRUE(load_detected_models_cache(path).empty());
  DetectedModels models;
  models.set(AiProvider::OpenaiCodex, {"gpt-5.5", "o3"});
  save_detected_models_cache(path, models);
  EXPECT_EQ(load_detected_models_cache(path), models);
  EXPECT_EQ(qz_settings::testing::mode_of(path), 0600u);
  EXPECT_EQ(read_file(path), "{\n  \"openai_codex\": [\n    \"gpt-5.5\",\n    \"o3\"\n  ]\n}");

  // Another provider's list written by the caller that saw the current epoch.
  set_runtime_detected_models_for_provider(AiProvider::Pi, {"anthropic/x"});
  save_detected_models_for_provider(AiProvider::Pi, {"anthropic/x"}, path, runtime_detected_models_epoch());
  EXPECT_EQ(*load_detected_models_cache(path).find(AiProvider::Pi), (std::vector<std::string>{"anthropic/x"}));
  // A caller whose view is out of date and whose list is no longer current writes nothing.
  uint64_t seen = runtime_detected_models_epoch();
  set_runtime_detected_models_for_provider(AiProvider::Pi, {"anthropic/y"});
  save_detected_models_for_provider(AiProvider::Pi, {"anthropic/x-stale"}, path, seen);
  EXPECT_EQ(*load_detected_models_cache(path).find(AiProvider::Pi), (std::vector<std::string>{"anthropic/x"}));
  save_detected_models_for_provider(AiProvider::Pi, {}, path, runtime_detected_models_epoch());
  EXPECT_FALSE(load_detected_models_cache(path).contains(AiProvider::Pi));
  set_runtime_detected_models_for_provider(AiProvider::Pi, {});

  for (const char* bad : {R"({"not_a_provider":["x"]})", R"({"pi":"x"})", R"({"pi":[1]})", R"({"pi":[]} x)", "[]"}) {
    EXPECT_TRUE(parse_detected_models(bad).empty()) << bad;
  }
}

TEST(ModelDetection, WhichProvidersToProbe) {
  std::map<std::string, ToolEntry> tools{{"codex", {true, "", "/c", false}},   {"cursor", {true, "", "/c", false}},
                                         {"pi", {false, "", std::nullopt, false}}, {"omp", {true, "", "/o", false}},
                                         {"opencode", {true, "", "/o", false}}, {"factory", {true, "", "/f", false}}};
  std::vector<AiProvider> enabled{AiProvider::OpenaiCodex, AiProvider::Cursor, AiProvider::Pi,
                                  AiProvider::OhMyPi,      AiProvider::OpenCode, AiProvider::ClaudeCode};
  set_runtime_detected_models_for_provider(AiProvider::Cursor, {"auto"});
  EXPECT_EQ(model_detection_providers(tools, enabled, {AiProvider::OhMyPi}, false),
            (std::vector<AiProvider>{AiProvider::OpenaiCodex}));
  EXPECT_EQ(model_detection_providers(tools, enabled, {}, true),
            (std::vector<AiProvider>{AiProvider::OpenaiCodex, AiProvider::Cursor, AiProvider::OhMyPi,
                                     AiProvider::OpenCode}));
  EXPECT_TRUE(model_detection_providers({}, enabled, {}, true).empty());
  set_runtime_detected_models_for_provider(AiProvider::Cursor, {});
}

TEST(ModelDetection, ProbesThePrograms) {
  ScriptEnv env;
  write_executable(env.real_bin() / "codex",
                   "#!/bin/sh\n[ \"$1 $2\" = 'debug models' ] || exit 2\n"
                   "echo '{\"models\":[{\"slug\":\"o3\"},{\"slug\":\"gpt-5.4\"}]}'\n");
  write_executable(env.real_bin() / "omp",
                   "#!/bin/sh\n[ \"$*\" = '--mode rpc --no-session' ] || exit 2\nread -r request\n"
                   "case \"$request\" in *get_available_models*) ;; *) exit 3 ;; esac\n"
                   "echo '{\"type\":\"response\",\"command\":\"get_available_models\",\"success\":true,"
                   "\"data\":{\"models\":[{\"id\":\"m\",\"provider\":\"p\"}]}}'\n");
  write_executable(env.real_bin() / "cursor-agent", "#!/bin/sh\nsleep 10\n");
  std::string search = env.real_bin().string() + ":/usr/bin:/bin";
  EXPECT_EQ(detect_models_for_provider(AiProvider::OpenaiCodex, search), (std::vector<std::string>{"gpt-5.4", "o3"}));
  EXPECT_EQ(detect_models_for_provider(AiProvider::OhMyPi, search), (std::vector<std::string>{"p/m"}));
  EXPECT_EQ(detect_models_for_provider(AiProvider::ClaudeCode, search), std::nullopt);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(detect_models_for_provider(AiProvider::Cursor, search), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 7s);
}

}  // namespace
}  // namespace qz_settings::tool_status
