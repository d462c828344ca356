// The installed tree: its files, their modes, reinstalling, and the syntax of
// every generated program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "agent_integration/builders.h"
#include "settings/runtime_paths.h"
#include "settings/shell_hooks.h"
#include "support/script_env.h"

namespace qz_settings::testing {
namespace {

using shell_hooks::ensure_hooks_installed;

// Every file and folder below `root` with its mode, relative to `root`.
std::map<std::string, mode_t> tree_of(const fs::path& root) {
  std::map<std::string, mode_t> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    out[fs::relative(entry.path(), root).string()] = mode_of(entry.path());
  }
  return out;
}

std::map<std::string, std::string> contents_of(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) out[fs::relative(entry.path(), root).string()] = read_file(entry.path());
  }
  return out;
}

TEST(AgentInstall, WritesTheWholeTreeWithExplicitModes) {
  ScriptEnv env;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(ensure_hooks_installed());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[hooks] Installed agent wrappers\n");

  const std::map<std::string, mode_t> expected{
      {"bash", 0700},
      {"bash/rcfile", 0600},
      {"bin", 0700},
      {"bin/agy", 0755},
      {"bin/antigravity", 0755},
      {"bin/claude", 0755},
      {"bin/codex", 0755},
      {"bin/copilot", 0755},
      {"bin/cursor-agent", 0755},
      {"bin/droid", 0755},
      {"bin/gemini", 0755},
      {"bin/grok", 0755},
      {"bin/hermes", 0755},
      {"bin/kiro-cli", 0755},
      {"bin/omp", 0755},
      {"bin/opencode", 0755},
      {"bin/pi", 0755},
      {"hooks", 0700},
      {"hooks/antigravity-customization", 0700},
      {"hooks/antigravity-customization/.agents", 0700},
      {"hooks/antigravity-customization/.agents/hooks.json", 0600},
      {"hooks/antigravity-notify.sh", 0755},
      {"hooks/claude-settings.json", 0600},
      {"hooks/codex-tab-title.sh", 0755},
      {"hooks/common.sh", 0600},
      {"hooks/copilot-instructions", 0700},
      {"hooks/copilot-instructions/AGENTS.md", 0600},
      {"hooks/copilot-notify.sh", 0755},
      {"hooks/copilot-plugin", 0700},
      {"hooks/copilot-plugin/hooks.json", 0600},
      {"hooks/copilot-plugin/plugin.json", 0600},
      {"hooks/cursor-notify.sh", 0755},
      {"hooks/droid-notify.sh", 0755},
      {"hooks/droid-settings.json", 0600},
      {"hooks/gemini", 0700},
      {"hooks/gemini/settings.json", 0600},
      {"hooks/notify.sh", 0755},
      {"hooks/opencode", 0700},
      {"hooks/opencode/opencode.json", 0600},
      {"hooks/opencode/plugin", 0700},
      {"hooks/opencode/plugin/quorvex-notify.js", 0600},
      {"hooks/opencode/plugins", 0700},
      {"hooks/opencode/plugins/quorvex-notify.js", 0600},
      {"hooks/pi-quorvex.ts", 0600},
      {"pending-renames", 0700},
      {"zsh", 0700},
      {"zsh/.zprofile", 0600},
      {"zsh/.zshenv", 0600},
      {"zsh/.zshrc", 0600},
  };
  EXPECT_EQ(tree_of(env.data()), expected);
  EXPECT_EQ(mode_of(env.data()), 0700u);
  EXPECT_EQ(mode_of(env.home() / ".cursor" / "hooks.json"), 0600u);
  EXPECT_EQ(mode_of(env.home() / ".grok" / "hooks" / "quorvex.json"), 0600u);
  EXPECT_EQ(read_file(env.hooks() / "opencode" / "plugin" / "quorvex-notify.js"),
            read_file(env.hooks() / "opencode" / "plugins" / "quorvex-notify.js"));
}

TEST(AgentInstall, SecondRunIsByteIdenticalAndRestoresModes) {
  ScriptEnv env;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(ensure_hooks_installed());
  auto first = contents_of(env.home());
  auto first_modes = tree_of(env.home());
  ASSERT_EQ(::chmod((env.bin() / "codex").c_str(), 0644), 0);
  ASSERT_TRUE(ensure_hooks_installed());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(contents_of(env.home()), first);
  EXPECT_EQ(tree_of(env.home()), first_modes);
}

TEST(AgentInstall, LegacyGeminiFilesAreReplaced) {
  ScriptEnv env;
  fs::create_directories(env.hooks() / "gemini");
  fs::create_directories(env.bin());
  ASSERT_TRUE(util::fs::write_atomic(env.hooks() / "gemini" / "old-extra.json", "{}"));
  ASSERT_TRUE(util::fs::write_atomic(env.bin() / "gemini", "old"));
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(ensure_hooks_installed());
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(env.hooks() / "gemini" / "old-extra.json"));
  EXPECT_NE(read_file(env.bin() / "gemini"), "old");
  EXPECT_TRUE(fs::exists(env.hooks() / "gemini" / "settings.json"));
}

TEST(AgentInstall, BinAsAFileFailsBeforeWritingAnything) {
  ScriptEnv env;
  fs::create_directories(env.data());
  ASSERT_TRUE(util::fs::write_atomic(env.bin(), "not a folder"));
  auto result = ensure_hooks_installed();
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().to_string().find("bin"), std::string::npos) << result.error().to_string();
  EXPECT_FALSE(fs::exists(env.notify()));
}

TEST(AgentInstall, DiscoveryFiles) {
  ScriptEnv env;
  ASSERT_TRUE(shell_hooks::write_hook_port_discovery(31416));
  ASSERT_TRUE(shell_hooks::write_hook_port_file(31417));
  ASSERT_TRUE(shell_hooks::write_hook_token_discovery("abc"));
  ASSERT_TRUE(shell_hooks::write_hook_token_file("def"));
  // Rewriting replaces the file whole.
  ASSERT_TRUE(shell_hooks::write_hook_port_discovery(8));
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(*hook_port_file_path(), env.data() / "instances" / pid / "hook-port");
  EXPECT_EQ(read_file(env.data() / "hook-port"), "8\n");
  EXPECT_EQ(read_file(env.data() / "hook-token"), "abc\n");
  EXPECT_EQ(read_file(*hook_port_file_path()), "31417\n");
  EXPECT_EQ(read_file(env.data() / "instances" / pid / "hook-token"), "def\n");
  // Private modes, and no temporary file left beside any of them.
  EXPECT_EQ(tree_of(env.data()), (std::map<std::string, mode_t>{{"hook-port", 0600},
                                                                {"hook-token", 0600},
                                                                {"instances", 0700},
                                                                {"instances/" + pid, 0700},
                                                                {"instances/" + pid + "/hook-port", 0600},
                                                                {"instances/" + pid + "/hook-token", 0600}}));
}

TEST(AgentInstall, DiscoveryFilesUnderAGivenFolderAndProcess) {
  util::testing::TempDir dir;
  fs::path data = dir.path() / "data";
  ASSERT_TRUE(shell_hooks::write_hook_port_discovery(data, 31416));
  ASSERT_TRUE(shell_hooks::write_hook_port_file(data, 40000, 77));
  ASSERT_TRUE(shell_hooks::write_hook_token_discovery(data, std::string(64, 'a')));
  ASSERT_TRUE(shell_hooks::write_hook_token_file(data, std::string(64, 'b'), 77));
  EXPECT_EQ(contents_of(data), (std::map<std::string, std::string>{
                                   {"hook-port", "31416\n"},
                                   {"hook-token", std::string(64, 'a') + "\n"},
                                   {"instances/77/hook-port", "40000\n"},
                                   {"instances/77/hook-token", std::string(64, 'b') + "\n"}}));
  // A folder in the way is the caller's error to log.
  ASSERT_TRUE(util::fs::write_atomic(dir.path() / "blocked", "file"));
  EXPECT_FALSE(shell_hooks::write_hook_port_file(dir.path() / "blocked", 1, 77));
}

// Pulls the text between two marker lines (the embedded perl and python programs).
std::vector<std::string> embedded(const std::string& text, const std::string& begin, const std::string& end) {
  std::vector<std::string> out;
  size_t pos = 0;
  while ((pos = text.find(begin, pos)) != std::string::npos) {
    size_t start = text.find('\n', pos) + 1;
    size_t stop = text.find(end, start);
    out.push_back(text.substr(start, stop - start));
    pos = stop;
  }
  return out;
}

TEST(AgentInstall, GeneratedProgramsPassTheirSyntaxChecks) {
  ScriptEnv env;
  env.install();
  auto check = [&](std::vector<std::string> argv) {
    auto result = env.run(argv, env.base_env());
    EXPECT_EQ(result.code, 0) << argv.back() << "\n" << result.err;
  };
  for (const auto& entry : fs::recursive_directory_iterator(env.data())) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && (entry.path().parent_path() == env.bin() || name.ends_with(".sh") || name == "rcfile")) {
      check({"bash", "-n", entry.path().string()});
    }
  }
  if (fs::exists("/usr/bin/zsh") || fs::exists("/bin/zsh")) {
    for (const char* name : {".zshenv", ".zprofile", ".zshrc"}) check({"zsh", "-n", (env.data() / "zsh" / name).string()});
  }

  fs::path scratch = env.tmp();
  fs::create_directories(scratch);
  int n = 0;
  auto save = [&](const std::string& text, const std::string& suffix) {
    fs::path p = scratch / ("program-" + std::to_string(n++) + suffix);
    EXPECT_TRUE(util::fs::write_atomic(p, text));
    return p.string();
  };
  auto perl_programs = embedded(read_file(env.notify()), "<<'QZ_PERL'", "\nQZ_PERL\n");
  ASSERT_EQ(perl_programs.size(), 3u);
  for (const auto& program : perl_programs) check({"perl", "-c", save(program, ".pl")});

  auto python_programs = embedded(read_file(env.bin() / "hermes"), "<<'QZ_PY'", "\nQZ_PY\n");
  ASSERT_EQ(python_programs.size(), 2u);
  for (const auto& program : python_programs) check({"python3", "-m", "py_compile", save(program, ".py")});
  for (const auto& program : embedded(read_file(env.hooks() / "codex-tab-title.sh"), "python3 -c '", "\n' ")) {
    check({"python3", "-m", "py_compile", save(program, ".py")});
  }

  check({"node", "--check", save(read_file(env.hooks() / "opencode" / "plugins" / "quorvex-notify.js"), ".mjs")});
  // The extension is TypeScript only in its type import and one annotation.
  std::string extension = read_file(env.hooks() / "pi-quorvex.ts");
  extension = std::regex_replace(extension, std::regex("import type [^\n]*\n"), "");
  extension = std::regex_replace(extension, std::regex("\\(pi: ExtensionAPI\\)"), "(pi)");
  check({"node", "--check", save(extension, ".mjs")});

  for (const char* json : {"hooks/claude-settings.json", "hooks/droid-settings.json", "hooks/gemini/settings.json",
                           "hooks/copilot-plugin/hooks.json", "hooks/copilot-plugin/plugin.json",
                           "hooks/opencode/opencode.json", "hooks/antigravity-customization/.agents/hooks.json"}) {
    EXPECT_TRUE(util::json::parse(read_file(env.data() / json))) << json;
  }
}

TEST(AgentInstall, ClaudeSettingsLayout) {
  std::string text = shell_hooks::build_claude_settings_content("/h o/.quorvex/hooks/notify.sh");
  EXPECT_EQ(text.find('\n'), std::string::npos);
  util::Json doc = parse_json(text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc["hooks"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"SessionStart", "UserPromptSubmit", "Stop", "SubagentStart", "SubagentStop",
                                            "PostToolUse", "PermissionRequest", "PreToolUse"}));
  EXPECT_EQ(doc["hooks"]["PreToolUse"].size(), 2u);
  EXPECT_EQ(doc["hooks"]["PreToolUse"][1]["matcher"], "request_user_input");
  EXPECT_EQ(doc["hooks"]["PermissionRequest"][0]["matcher"], "*");
  EXPECT_EQ(doc["hooks"]["Stop"][0]["hooks"][0]["command"], "\"/h o/.quorvex/hooks/notify.sh\"");
  size_t async = 0;
  for (auto pos = text.find("\"async\":true"); pos != std::string::npos; pos = text.find("\"async\":true", pos + 1)) ++async;
  EXPECT_EQ(async, 2u);
}

TEST(AgentInstall, WrapperTextIsDeterministicAndEscapesPaths) {
  fs::path hooks = "/u/$x \"q\"/`b`/hooks";
  std::string a = shell_hooks::build_claude_wrapper_script(hooks / "claude-settings.json", hooks / "notify.sh", hooks);
  EXPECT_EQ(a, shell_hooks::build_claude_wrapper_script(hooks / "claude-settings.json", hooks / "notify.sh", hooks));
  EXPECT_NE(a.find(R"("/u/\$x \"q\"/\`b\`/hooks/notify.sh")"), std::string::npos);
  EXPECT_EQ(shell_hooks::string_escaped_for_shell_double_quotes(R"(a\b"c$d`e)"), R"(a\\b\"c\$d\`e)");
  EXPECT_EQ(shell_hooks::string_escaped_for_js_literal("a\"b\n"), R"("a\"b\n")");
}

TEST(AgentInstall, FreshnessCheckReinstallsOnce) {
  ScriptEnv env;
  ::testing::internal::CaptureStderr();
  env.install();
  fs::path codex = env.bin() / "codex";
  ASSERT_EQ(::chmod(codex.c_str(), 0644), 0);
  ASSERT_TRUE(shell_hooks::ensure_wrapper_fresh_for_command("/usr/local/bin/codex"));
  EXPECT_EQ(mode_of(codex), 0755u);
  // Checked once per process: a later change is not noticed.
  ASSERT_EQ(::chmod(codex.c_str(), 0644), 0);
  ASSERT_TRUE(shell_hooks::ensure_wrapper_fresh_for_command("codex"));
  EXPECT_EQ(mode_of(codex), 0644u);

  // An edited hook file of an agent counts too.
  ASSERT_TRUE(util::fs::write_atomic(env.hooks() / "claude-settings.json", "{}"));
  ASSERT_TRUE(shell_hooks::ensure_wrapper_fresh_for_command("claude"));
  EXPECT_NE(read_file(env.hooks() / "claude-settings.json"), "{}");
  // Missing Antigravity assets.
  fs::remove(env.bin() / "agy");
  ASSERT_TRUE(shell_hooks::ensure_wrapper_fresh_for_command("agy"));
  EXPECT_TRUE(fs::exists(env.bin() / "agy"));
  // Not a wrapped command.
  ASSERT_TRUE(shell_hooks::ensure_wrapper_fresh_for_command("claude-code"));
  ::testing::internal::GetCapturedStderr();
}

TEST(AgentInstall, AntigravityStalenessReportsReadErrors) {
  ScriptEnv env;
  ::testing::internal::CaptureStderr();
  env.install();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shell_hooks::antigravity::runtime_assets_are_stale(env.data()), false);
  fs::path hooks = shell_hooks::antigravity::customization_hooks_path(env.hooks());
  fs::remove(hooks);
  fs::create_directories(hooks);  // a folder where the file should be
  auto stale = shell_hooks::antigravity::runtime_assets_are_stale(env.data());
  EXPECT_TRUE(!stale || *stale);
  fs::remove_all(hooks);
  EXPECT_EQ(shell_hooks::antigravity::runtime_assets_are_stale(env.data()), true);
}

TEST(AgentWrapperPath, Normalisation) {
  ScriptEnv env;
  std::string h = env.home().string();
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"/usr/bin:" + h + "/.quorvex/bin:" + h + "/.quorvex-dev/instances/42/bin:/bin", h + "/.quorvex/bin:/usr/bin:/bin"},
      {"::/usr/bin", h + "/.quorvex/bin:::/usr/bin"},
      {h + "/.quorvex/bin/:/opt/x", h + "/.quorvex/bin:/opt/x"},
      {h + "//.quorvex-dev/bin:/opt/x", h + "/.quorvex/bin:/opt/x"},
      {"", h + "/.quorvex/bin:"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_hooks::normalize_agent_wrapper_path(c.in), c.out) << c.in;

  EXPECT_EQ(shell_hooks::wrapped_binary_name_for_command("cursor-agent"), "cursor-agent");
  EXPECT_EQ(shell_hooks::wrapped_binary_name_for_command("/opt/tools/kiro-cli"), "kiro-cli");
  EXPECT_EQ(shell_hooks::wrapped_binary_name_for_command("Claude"), std::nullopt);
  EXPECT_EQ(shell_hooks::wrapped_binary_name_for_command("claude-code"), std::nullopt);
  EXPECT_EQ(shell_hooks::wrapped_command_names().size(), 14u);
}

}  // namespace
}  // namespace qz_settings::testing
