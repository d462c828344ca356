#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "settings/settings_file.h"
#include "support/fixtures.h"

namespace qz_settings {
namespace {

using testing::fixture;

AppSettings read_ok(std::string_view text) {
  auto s = read_settings_document(text);
  EXPECT_TRUE(s) << s.error().to_string();
  return s ? *s : AppSettings{};
}

std::string write_ok(const AppSettings& s) {
  auto text = write_settings_document(s);
  EXPECT_TRUE(text) << text.error().to_string();
  return text ? *text : std::string();
}

// A valid document with `extra` spliced in as further top-level members.
std::string doc(std::string_view extra) {
  return std::string(R"({"default_tool":"c","tools":{})") + (extra.empty() ? "" : ",") + std::string(extra) + "}";
}

TEST(SettingsFile, FreshDocumentIsGolden) {
  EXPECT_EQ(write_ok(AppSettings::default_document()), fixture("fresh.json"));
}

TEST(SettingsFile, FullDocumentReadsAndWritesBackByteForByte) {
  std::string text = fixture("full.json");
  AppSettings s = read_ok(text);
  EXPECT_EQ(write_ok(s), text);
  // A few values that only a faithful reader keeps.
  EXPECT_EQ(s.ai_routing.version, 3u);
  EXPECT_EQ(s.projects.at(0).ui_state.pinned_worktrees.size(), 2u);
  EXPECT_EQ(s.projects.at(0).ui_state.manual_worktree_order, std::vector<std::string>{});
  EXPECT_EQ(s.workspaces.at(0).shell_tab_custom_titles.size(), 3u);
  EXPECT_EQ(s.experimental.enabled_providers.size(), 3u);
  EXPECT_EQ(s.ai_tier.branch_naming_rule, "   ");
  EXPECT_EQ(s.sidebar_worktree_limit, SidebarWorktreeLimit::limited(12));
}

TEST(SettingsFile, MinimalDocumentTakesMissingKeyDefaults) {
  AppSettings s = read_ok(fixture("minimal.json"));
  EXPECT_EQ(s.mono_font_family, "Lilex");
  EXPECT_EQ(s.terminal_font_family, "Lilex Nerd Font");
  EXPECT_EQ(s.font_family, "");
  EXPECT_EQ(s.font_size, 12.0f);
  EXPECT_EQ(s.line_height, 16.0f);
  EXPECT_EQ(s.ui_scale, 1.0f);
  EXPECT_EQ(s.left_sidebar_width, 260.0f);
  EXPECT_EQ(s.right_panel_width, 260.0f);
  EXPECT_EQ(s.workspace_vertical_tab_rail_width, 196.0f);
  EXPECT_EQ(s.theme_mode, ThemeMode::System);
  EXPECT_EQ(s.default_add_action, DefaultAddAction::Terminal);
  EXPECT_FALSE(s.migrated_system_notifications || s.migrated_sidebar_layout_to_global ||
               s.migrated_live_edits_visibility || s.migrated_live_edits_default_off);
  EXPECT_TRUE(s.tools.empty());
  EXPECT_EQ(s.sidebar_worktree_limit, SidebarWorktreeLimit::limited(5));
}

// A missing record takes the record's own default; an empty one takes the
// default of each of its keys.
TEST(SettingsFile, MissingAndEmptyRecordsDiffer) {
  AppSettings missing = read_ok(doc(""));
  EXPECT_TRUE(missing.ai_execution.bypass_permissions);
  EXPECT_TRUE(missing.ai_execution.bypass_claude_permissions);
  EXPECT_TRUE(missing.ai_execution.bypass_codex_permissions);
  EXPECT_EQ(missing.ai_execution.codex_permission_bypass_mode, CodexPermissionBypassMode::DangerousBypass);
  EXPECT_EQ(missing.ai_routing.version, 2u);

  AppSettings empty = read_ok(doc(R"("ai_execution":{},"ai_routing":{})"));
  EXPECT_FALSE(empty.ai_execution.bypass_permissions);
  EXPECT_FALSE(empty.ai_execution.bypass_claude_permissions);
  EXPECT_TRUE(empty.ai_execution.bypass_opencode_permissions);
  EXPECT_EQ(empty.ai_execution.codex_permission_bypass_mode, CodexPermissionBypassMode::SafeBypass);
  EXPECT_EQ(empty.ai_routing.version, 1u);
  EXPECT_EQ(empty.ai_routing.defaults, AiRoutingDefaults{});
}

TEST(SettingsFile, ReadingRules) {
  // Unknown keys are skipped, also twice; a later trailing line break is fine.
  AppSettings s = read_ok(doc(R"("x":[1,{"y":null}],"x":true)") + "\n");
  EXPECT_EQ(s.default_tool, "c");
  EXPECT_TRUE(read_ok(doc(R"("workspace_tab_placement":"Left")")).workspace_tab_placement ==
              WorkspaceTabPlacement::Top);
  EXPECT_EQ(read_ok(doc(R"("workspace_vertical_tab_rail_width":120)")).workspace_vertical_tab_rail_width, 196.0f);
  EXPECT_EQ(read_ok(doc(R"("workspace_vertical_tab_rail_width":400)")).workspace_vertical_tab_rail_width, 400.0f);
  EXPECT_EQ(read_ok(doc(R"("theme_mode":{"dark":null})")).theme_mode, ThemeMode::Dark);
  EXPECT_EQ(read_ok(doc(R"("worktree_sort_mode":"messages")")).worktree_sort_mode, WorktreeSortMode::MostActivity);
  EXPECT_FALSE(read_ok(doc(R"("compact_sidebar_show_commit_status":false)")).sidebar_show_commit_status);
  EXPECT_EQ(read_ok(doc(R"("sidebar_worktree_limit":{"all":null})")).sidebar_worktree_limit,
            SidebarWorktreeLimit::all());
  EXPECT_EQ(read_ok(doc(R"("sidebar_worktree_limit":{"limited":0})")).sidebar_worktree_limit,
            SidebarWorktreeLimit::limited(0));

  AppSettings array = read_ok(R"(["claude","terminal",{}])");
  EXPECT_EQ(array.default_tool, "claude");
  EXPECT_EQ(array.default_add_action, DefaultAddAction::Terminal);
  EXPECT_TRUE(write_ok(array).starts_with("{\n  \"default_tool\": \"claude\""));
}

TEST(SettingsFile, LaunchFlagsKeepTheLaterOfEqualKeys) {
  AppSettings s = read_ok(doc(
      R"("experimental":{"provider_launch_flags":{" Claude ":"--a","codex":"  ","nope":"--n","CLAUDE":"--caps","claude":"--small","droid":"--d"}})"));
  EXPECT_EQ(s.experimental.provider_launch_flags.size(), 1u);
  EXPECT_EQ(*s.experimental.provider_launch_flags.find(AiProvider::ClaudeCode), "--small");
}

TEST(SettingsFile, ProfileSelectionShapes) {
  AppSettings s = read_ok(doc(
      R"("projects":[{"id":"p","name":"n","main_repo_path":"/p","settings":{"provider_profile_overrides":{)"
      R"("a":{"mode":"profile","profile":"  padded "},"b":{"mode":"inherit","profile":"x"},"c":"  ","d":"inherit",)"
      R"("e":{"profile":"p","mode":"cli_default","other":[1]}}}}])"));
  const auto& o = s.projects[0].settings.provider_profile_overrides;
  EXPECT_EQ(o.at("a"), ProviderProfileSelection::named("padded"));
  EXPECT_EQ(o.at("b"), ProviderProfileSelection::inherit());
  EXPECT_EQ(o.at("c"), ProviderProfileSelection::cli_default());
  EXPECT_EQ(o.at("d"), ProviderProfileSelection::named("inherit"));
  EXPECT_EQ(o.at("e"), ProviderProfileSelection::cli_default());
  std::string written = write_ok(s);
  EXPECT_EQ(read_ok(written).projects[0].settings.provider_profile_overrides, o);
  EXPECT_NE(written.find(R"("profile": "padded")"), std::string::npos);
  EXPECT_EQ(written.find(R"("profile": "x")"), std::string::npos);  // dropped beside inherit
}

TEST(SettingsFile, WorkspaceTypeShapes) {
  AppSettings s = read_ok(doc(
      R"("workspaces":[{"id":"a","name":"A","project_ids":[],"workspace_type":{"repos":[],"type":"SharedContext"}},)"
      R"({"id":"b","name":"B","project_ids":[],"workspace_type":{"type":"Individual","repos":5}},)"
      R"({"id":"c","name":"C","project_ids":[],"workspace_type":["SharedContext",[["r","/r"]],{},{"Quick":{}}]},)"
      R"(["d","D",[]]])"));
  ASSERT_EQ(s.workspaces.size(), 4u);
  ASSERT_TRUE(s.workspaces[0].shared_context());
  EXPECT_EQ(s.workspaces[0].shared_context()->ai_setup_depth, AiSetupDepth::Thorough);
  EXPECT_FALSE(s.workspaces[1].shared_context());
  ASSERT_TRUE(s.workspaces[2].shared_context());
  EXPECT_EQ(s.workspaces[2].shared_context()->repos, (std::vector<SharedRepo>{{"r", "/r"}}));
  EXPECT_EQ(s.workspaces[2].shared_context()->ai_setup_depth, AiSetupDepth::Quick);
  EXPECT_EQ(s.workspaces[3].stacked_shell_weight, 0.4f);
  std::string written = write_ok(s);
  EXPECT_EQ(read_ok(written).workspaces, s.workspaces);
  size_t type = written.find(R"("type": "SharedContext")");
  EXPECT_LT(type, written.find(R"("repos": [])"));
  EXPECT_EQ(written.find(R"("repos": 5)"), std::string::npos);
}

TEST(SettingsFile, CustomCommandsWithoutIdGetFreshOnes) {
  AppSettings s = read_ok(doc(R"("ai_tier":{"custom_commands":[{},{"prompt":"p"}]})"));
  ASSERT_EQ(s.ai_tier.custom_commands.size(), 2u);
  EXPECT_EQ(s.ai_tier.custom_commands[0].id.size(), 36u);
  EXPECT_NE(s.ai_tier.custom_commands[0].id, s.ai_tier.custom_commands[1].id);
  EXPECT_EQ(s.ai_tier.custom_commands[1].command, "p");
  EXPECT_TRUE(s.ai_tier.custom_commands[0].auto_submit);
}

TEST(SettingsFile, NumbersAreShortestWithSignedExponents) {
  AppSettings s;
  s.font_size = 1e20f;
  s.line_height = 1e-7f;
  s.ui_scale = 0.000001f;
  s.left_sidebar_width = 1e12f;
  s.right_panel_width = 1e13f;
  s.workspace_vertical_tab_rail_width = 0.35f;  // not range-checked when written
  s.last_settings_scroll_offset = 5;            // in memory only
  std::string text = write_ok(s);
  for (const char* expected : {"\"font_size\": 1e+20,", "\"line_height\": 1e-7,", "\"ui_scale\": 0.000001,",
                               "\"left_sidebar_width\": 1000000000000.0,", "\"right_panel_width\": 1e+13,",
                               "\"workspace_vertical_tab_rail_width\": 0.35,"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(text.find("last_settings"), std::string::npos);

  Project p = Project::create("n", "/n");
  p.ui_state.worktree_usage["a"].usage_score = 1.5e16;
  p.ui_state.worktree_usage["b"].usage_score = 0.00001;
  p.ui_state.worktree_usage["c"].usage_score = 1e-6;
  p.ui_state.worktree_usage["d"].usage_score = 7;
  s.projects = {p};
  text = write_ok(s);
  for (const char* expected : {"\"usage_score\": 1.5e+16", "\"usage_score\": 0.00001", "\"usage_score\": 1e-6",
                               "\"usage_score\": 7.0"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

// Non-finite numbers are written as null and read back as the default, so
// every written document reads back.
TEST(SettingsFile, NonFiniteNumbersComeBackAsDefaults) {
  AppSettings s = AppSettings::default_document();
  s.font_size = std::numeric_limits<float>::quiet_NaN();
  s.chat_ui_scale = std::numeric_limits<float>::infinity();
  Project p = Project::create("n", "/n");
  p.ui_state.worktree_usage["a"].usage_score = -std::numeric_limits<double>::infinity();
  s.projects = {p};
  Workspace w = Workspace::create("w");
  w.chrome_color_light = ChromeColor{.hue = std::numeric_limits<float>::infinity()};
  s.workspaces = {w};
  std::string text = write_ok(s);
  AppSettings back = read_ok(text);
  EXPECT_EQ(back.font_size, 12.0f);
  EXPECT_EQ(back.chat_ui_scale, std::nullopt);
  EXPECT_EQ(back.projects[0].ui_state.worktree_usage.at("a").usage_score, 0.0);
  EXPECT_EQ(back.workspaces[0].chrome_color_light->hue, 0.0f);

  EXPECT_EQ(read_ok(doc(R"("font_size":1e39,"ui_scale":null)")).font_size, 12.0f);
}

TEST(SettingsFile, StringEscapes) {
  AppSettings s;
  s.font_family = "a\x01\x1f\b\f\r\t\n\"\\\x7f\u00e9/";
  std::string text = write_ok(s);
  EXPECT_NE(text.find(R"("font_family": "a\u0001\u001f\b\f\r\t\n\"\\)" "\x7f\u00e9/\""), std::string::npos);
  EXPECT_EQ(read_ok(text).font_family, s.font_family);
}

TEST(SettingsFile, PathsMustBeUtf8ToBeWritten) {
  AppSettings s;
  s.global_worktree_root = std::filesystem::path("/tmp/\xff");
  auto text = write_settings_document(s);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().to_string(), "path contains invalid UTF-8 characters");
}

struct Fault {
  std::string text;
  std::string message;
};

class SettingsFileFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(SettingsFileFaults, FailWithTheirMessage) {
  auto s = read_settings_document(GetParam().text);
  ASSERT_FALSE(s) << GetParam().text;
  EXPECT_EQ(s.error().to_string(), GetParam().message);
}

// `doc(x)` puts x after the 30 bytes of {"default_tool":"c","tools":{}, (31 with the comma).
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFileFaults,
    ::testing::Values(
        Fault{"", "EOF while parsing a value at line 1 column 0"},
        Fault{"  \n ", "EOF while parsing a value at line 2 column 1"},
        Fault{"{}", "missing field `default_tool` at line 1 column 2"},
        Fault{R"({"tools":{}})", "missing field `default_tool` at line 1 column 12"},
        Fault{R"({"default_tool":"c"})", "missing field `tools` at line 1 column 20"},
        Fault{doc("") + "{}", "trailing characters at line 1 column 32"},
        Fault{doc(R"("default_tool":null)"), "duplicate field `default_tool` at line 1 column 45"},
        Fault{R"(["claude"])", "invalid length 2, expected struct AppSettings with 85 elements at line 1 column 10"},
        Fault{"5", "invalid type: integer `5`, expected struct AppSettings at line 1 column 1"},
        Fault{"{\n\"default_tool\": 5}", "invalid type: integer `5`, expected a string at line 2 column 17"},
        Fault{doc(R"("theme_mode":"Dark")"),
              "unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 50"},
        Fault{doc(R"("theme_mode":null)"), "expected value at line 1 column 48"},
        Fault{doc(R"("theme_mode":{"dark":1})"), "invalid type: integer `1`, expected unit at line 1 column 53"},
        Fault{doc(R"("sidebar_show_commit_status":true,"compact_sidebar_show_commit_status":true)"),
              "duplicate field `sidebar_show_commit_status` at line 1 column 101"},
        Fault{doc(R"("workspace_tab_placement":3)"), "invalid type: integer `3`, expected a string at line 1 column 58"},
        Fault{doc(R"("ai_routing":{"version":2.0})"),
              "invalid type: floating point `2.0`, expected u32 at line 1 column 58"},
        Fault{doc(R"("ai_routing":{"version":-1})"), "invalid value: integer `-1`, expected u32 at line 1 column 57"},
        Fault{doc(R"("ai_routing":{"version":4294967296})"),
              "invalid value: integer `4294967296`, expected u32 at line 1 column 65"},
        Fault{doc(R"("ai_routing":{"defaults":{"fast_provider":"copilot"}})"),
              "unknown variant `copilot`, expected one of `claude_code`, `openai_codex`, `github_copilot`, `grok_build`, "
              "`factory_droid`, `pi`, `oh_my_pi`, `kiro`, `cursor`, `antigravity_cli`, `hermes`, `gemini_cli`, "
              "`open_code` at line 1 column 82"},
        Fault{doc(R"("ai_routing":{"defaults":{"fast_provider":null}})"), "expected value at line 1 column 77"},
        Fault{doc(R"("ai_routing":{"defaults":{"action_provider_overrides":{"nope":"pi"}}})"),
              "unknown variant `nope`, expected one of `session_default`, `inline_commit`, `create_pr`, "
              "`commit_push`, `resolve_conflicts`, `review`, `fix_ci`, `fix_merge_blocked`, `fix_comments`, "
              "`fix_changes` at line 1 column 92"},
        Fault{doc(R"("ai_routing":{"defaults":{"review":{"provider":"pi"}}})"),
              "missing field `model_id` at line 1 column 83"},
        Fault{doc(R"("projects":[{}])"), "missing field `id` at line 1 column 45"},
        Fault{doc(R"("projects":[["a","b"]])"),
              "invalid length 2, expected struct Project with 5 elements at line 1 column 52"},
        Fault{doc(R"("projects":[["a","b","c","d"]])"), "invalid type: string \"d\", expected struct ProjectUiState at line 1 column 59"},
        Fault{doc(R"("projects":[{"id":"a","name":"b","main_repo_path":"c","settings":{"auto_run_setup_scripts":null}}])"),
              "invalid type: null, expected a boolean at line 1 column 126"},
        Fault{doc(R"("projects":[{"id":"a","name":"b","main_repo_path":"c","ui_state":null}])"),
              "invalid type: null, expected struct ProjectUiState at line 1 column 100"},
        Fault{doc(R"("projects":[{"id":"a","name":"b","main_repo_path":"c","settings":{"provider_profile_overrides":{"c":{"mode":"profile","profile":"  "}}}}])"),
              "invalid value: string \"\", expected a non-empty profile name at line 1 column 164"},
        Fault{doc(R"("projects":[{"id":"a","name":"b","main_repo_path":"c","settings":{"provider_profile_overrides":{"c":{"mode":"profile"}}}}])"),
              "missing field `profile` at line 1 column 149"},
        Fault{doc(R"("projects":[{"id":"a","name":"b","main_repo_path":"c","settings":{"provider_profile_overrides":{"c":{"mode":"Inherit"}}}}])"),
              "unknown variant `Inherit`, expected one of `inherit`, `cli_default`, `profile` at line 1 column 149"},
        Fault{doc(R"("projects":[{"id":"a","name":"b","main_repo_path":"c","settings":{"provider_profile_overrides":{"c":{"mode":"a","mode":"b"}}}}])"),
              "data did not match any variant of untagged enum SelectionRepr at line 1 column 154"},
        Fault{doc(R"("workspaces":[{"id":"w","name":"n"}])"), "missing field `project_ids` at line 1 column 66"},
        Fault{doc(R"("workspaces":[["w","n"]])"),
              "invalid length 2, expected struct Workspace with 23 elements at line 1 column 54"},
        Fault{doc(R"("workspaces":[{"id":"w","name":"n","project_ids":[],"workspace_type":{"type":"individual"}}])"),
              "unknown variant `individual`, expected `Individual` or `SharedContext` at line 1 column 120"},
        Fault{doc(R"("workspaces":[{"id":"w","name":"n","project_ids":[],"workspace_type":null}])"),
              "invalid type: null, expected internally tagged enum WorkspaceType at line 1 column 104"},
        Fault{doc(R"("workspaces":[{"id":"w","name":"n","project_ids":[],"workspace_type":{"type":"SharedContext"}}])"),
              "missing field `repos` at line 1 column 124"},
        Fault{doc(R"("workspaces":[{"id":"w","name":"n","project_ids":[],"workspace_type":{"type":1}}])"),
              "invalid type: integer `1`, expected variant identifier at line 1 column 109"},
        Fault{doc(R"("workspaces":[{"id":"w","name":"n","project_ids":[],"workspace_type":{"type":"SharedContext","repos":[],"ai_setup_depth":"fast"}}])"),
              "unknown variant `fast`, expected `Quick` or `Thorough` at line 1 column 158"},
        Fault{doc(R"("workspaces":[{"id":"w","name":"n","project_ids":[],"chrome_color_dark":{"hue":1,"saturation":1,"brightness":1,"intensity":1,"appearance":"dark"}}])"),
              "unknown variant `dark`, expected `Light` or `Dark` at line 1 column 175"},
        Fault{doc(R"("workspaces":[{"id":"w","name":"n","project_ids":[],"accent_color_dark":{"hue":1,"saturation":1}}])"),
              "missing field `brightness` at line 1 column 127"},
        Fault{doc(R"("telemetry":{})"), "missing field `enabled` at line 1 column 45"},
        Fault{doc(R"("telemetry":[])"),
              "invalid length 0, expected struct TelemetrySettings with 1 element at line 1 column 45"},
        Fault{doc(R"("window_bounds":{"y":1,"height":2})"), "missing field `x` at line 1 column 65"},
        Fault{doc(R"("notification_sounds":{"task_complete":"Glass"})"),
              "unknown variant `Glass`, expected one of `default`, `basso`, `blow`, `bottle`, `frog`, `funk`, "
              "`glass`, `hero`, `morse`, `ping`, `pop`, `purr`, `sosumi`, `submarine`, `tink` at line 1 column 77"},
        Fault{doc(R"("notification_sounds":{"persistent_alerts":true,"break_through_focus":true})"),
              "duplicate field `break_through_focus` at line 1 column 100"},
        Fault{doc(R"("sidebar_worktree_limit":"limited")"),
              "invalid type: unit variant, expected newtype variant at line 1 column 65"},
        Fault{doc(R"("sidebar_worktree_limit":{"limited":-1})"),
              "invalid value: integer `-1`, expected usize at line 1 column 69"},
        Fault{doc(R"("sidebar_worktree_limit":{"limited":2.5})"),
              "invalid type: floating point `2.5`, expected usize at line 1 column 70"},
        Fault{doc(R"("ai_execution":{"codex_permission_bypass_mode":"SAFE_BYPASS"})"),
              "unknown variant `SAFE_BYPASS`, expected one of `approval_never`, `safe_bypass`, `dangerous_bypass` at "
              "line 1 column 91"},
        Fault{doc(R"("ai_execution":{"ai_tab_title_mode":"never"})"),
              "unknown variant `never`, expected `dynamic` or `once` at line 1 column 74"},
        Fault{doc(R"("ai_tier":{"custom_commands":[{"prompt":"a","command":"b"}]})"),
              "duplicate field `command` at line 1 column 84"},
        Fault{doc(R"("ai_tier":{"prompt_overrides":{"review":{"user_message":""}}})"),
              "missing field `instructions` at line 1 column 90"},
        Fault{doc(R"("ai_tier":{"provider_overrides":{"kiro":"false"}})"),
              "invalid type: string \"false\", expected a boolean at line 1 column 78"},
        Fault{doc(R"("ai_tier":{"routing_overrides":null})"),
              "invalid type: null, expected struct AiRoutingTierOverrides at line 1 column 66"},
        Fault{doc(R"("experimental":{"provider_launch_flags":5})"),
              "invalid type: integer `5`, expected a map at line 1 column 72"},
        Fault{doc(R"("experimental":{"enabled_providers":["claude"]})"),
              "unknown variant `claude`, expected one of `claude_code`, `openai_codex`, `github_copilot`, "
              "`grok_build`, `factory_droid`, `pi`, `oh_my_pi`, `kiro`, `cursor`, `antigravity_cli`, `hermes`, "
              "`gemini_cli`, `open_code` at line 1 column 76"},
        Fault{R"({"default_tool":"c","tools":{"t":{"name":"n"}}})", "missing field `command` at line 1 column 45"},
        Fault{R"({"default_tool":"c","tools":{"t":{"name":"n","command":"c","args":null}}})",
              "invalid type: null, expected a sequence at line 1 column 70"},
        Fault{R"({"default_tool":"c",})", "trailing comma at line 1 column 21"},
        Fault{R"({"default_tool" "c"})", "expected `:` at line 1 column 17"},
        Fault{R"({"default_tool":"c" "tools":{}})", "expected `,` or `}` at line 1 column 21"},
        Fault{R"({"default_tool":"c","tools":{},"x":[1 2]})", "expected `,` or `]` at line 1 column 39"},
        Fault{"{\"default_tool\":\"c\x01\"}",
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 19"},
        Fault{R"({"default_tool":"c","default_tool":"d",)", "duplicate field `default_tool` at line 1 column 34"},
        Fault{R"({"default_tool":"c","tools":{},"x":)", "EOF while parsing a value at line 1 column 35"},
        Fault{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"}));

}  // namespace
}  // namespace qz_settings
