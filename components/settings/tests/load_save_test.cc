#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "settings/app_settings.h"
#include "settings/settings_file.h"
#include "settings/tool_status.h"
#include "support/fixtures.h"
#include "support/temp_home.h"
#include "util/fs.h"

namespace qz_settings {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

void write_settings(const testing::TempHome& home, const std::string& text) {
  fs::create_directories(home.data_dir());
  std::ofstream(home.settings_file(), std::ios::binary) << text;
}

std::string read_file(const fs::path& path) { return util::fs::read_to_string(path).value_or("<unreadable>"); }

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

std::vector<fs::path> kept_aside(const testing::TempHome& home) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(home.data_dir())) {
    if (entry.path().filename().string().starts_with("settings.json.corrupt-")) out.push_back(entry.path());
  }
  return out;
}

TEST(LoadSave, FirstRunWritesAPrivateDocumentWithOneWorkspace) {
  testing::TempHome home;
  AppSettings first = AppSettings::load();
  ASSERT_EQ(first.workspaces.size(), 1u);
  EXPECT_EQ(first.workspaces[0].name, "Default");
  EXPECT_EQ(first.active_workspace_id, first.workspaces[0].id);
  EXPECT_EQ(mode_of(home.data_dir()), 0700u);
  EXPECT_EQ(mode_of(home.settings_file()), 0600u);

  AppSettings second = AppSettings::load();
  EXPECT_EQ(second.workspaces[0].id, first.workspaces[0].id);
  EXPECT_FALSE(fs::exists(home.data_dir() / "settings.json.tmp"));
}

TEST(LoadSave, LegacyDocumentIsMigratedAndRepaired) {
  testing::TempHome home;
  write_settings(home, testing::fixture("legacy.json"));
  ::testing::internal::CaptureStderr();
  SettingsLoad loaded = AppSettings::load_with_report();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(loaded.problem);
  EXPECT_EQ(err, "");
  EXPECT_EQ(*write_settings_document(loaded.settings), testing::fixture("legacy_migrated.json"));

  // The channel change and the new colours were saved during the load; the
  // later repairs live in memory until the next save.
  std::string disk = read_file(home.settings_file());
  EXPECT_THAT(disk, HasSubstr("\"update_channel\": \"nightly\""));
  EXPECT_THAT(disk, HasSubstr("\"color\": \"120\""));
  EXPECT_THAT(disk, HasSubstr("\"right_panel_layout_mode\": \"sideways\""));
  EXPECT_EQ(mode_of(home.settings_file()), 0600u);
}

TEST(LoadSave, ColoursAreAssignedOnce) {
  testing::TempHome home;
  write_settings(home, R"({"default_tool":"claude","tools":{"claude":{"name":"C","command":"claude"}},"projects":[)"
                       R"({"id":"a","name":"a","main_repo_path":"/a"},{"id":"b","name":"b","main_repo_path":"/b"}]})");
  AppSettings first = AppSettings::load();
  EXPECT_EQ(first.projects[0].ui_state.color, "210");
  EXPECT_EQ(first.projects[1].ui_state.color, "30");
  std::string saved = read_file(home.settings_file());
  AppSettings second = AppSettings::load();
  EXPECT_EQ(second.projects[1].ui_state.color, "30");
  EXPECT_EQ(read_file(home.settings_file()), saved);
}

TEST(LoadSave, UnknownDefaultToolFallsBackOnce) {
  testing::TempHome home;
  // Neither the routing (its session provider's preset is missing) nor the
  // added built-in presets settle the default tool here.
  write_settings(home, R"({"default_tool":"nope","tools":{"terminal":{"name":"T","command":""},)"
                       R"("codex":{"name":"X","command":"x"}}})");
  ::testing::internal::CaptureStderr();
  AppSettings s = AppSettings::load();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Warning: default_tool 'nope' not found in tools, falling back\n");
  EXPECT_EQ(s.default_tool, "codex");
}

TEST(LoadSave, ScalesAndLayoutsAreNormalised) {
  testing::TempHome home;
  write_settings(home, R"({"default_tool":"c","tools":{},"ui_scale":0.04,"chat_ui_scale":0.96,)"
                       R"("sidebar_terminal_font_size":7,"default_right_panel_layout_mode":"bottom_terminal",)"
                       R"("workspaces":[{"id":"w","name":"W","project_ids":[],"right_panel_layout_mode":"",)"
                       R"("shell_tab_custom_titles":[null," a ","  ",null]}]})");
  AppSettings s = AppSettings::load();
  EXPECT_EQ(s.ui_scale, 0.5f);
  EXPECT_EQ(s.chat_ui_scale, 1.0f);
  EXPECT_EQ(s.sidebar_terminal_font_size, 8.0f);
  EXPECT_EQ(s.workspaces[0].right_panel_layout_mode, "bottom_terminal");
  EXPECT_EQ(s.workspaces[0].shell_tab_custom_titles,
            (std::vector<std::optional<std::string>>{std::nullopt, std::string("a")}));
  EXPECT_EQ(s.active_workspace_id, "w");
}

TEST(LoadSave, CorruptFileIsKeptAsideBeforeTheFirstSave) {
  testing::TempHome home;
  const std::string garbage = "{\"default_tool\": \"claude\", oops";
  write_settings(home, garbage);
  ::testing::internal::CaptureStderr();
  SettingsLoad loaded = AppSettings::load_with_report();
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded.problem);
  EXPECT_THAT(err, HasSubstr("Failed to parse settings file \"" + home.settings_file().string() + "\": key must be"));
  EXPECT_THAT(*loaded.problem, HasSubstr("kept aside"));
  EXPECT_EQ(loaded.settings.default_tool, "claude");
  EXPECT_EQ(read_file(home.settings_file()), garbage);  // loading never touches it

  AppSettings::load();  // a second load (the root state after the window opener)
  EXPECT_EQ(read_file(home.settings_file()), garbage);

  ::testing::internal::CaptureStderr();
  loaded.settings.save();
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("Kept unreadable settings file as"));
  auto aside = kept_aside(home);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read_file(aside[0]), garbage);
  EXPECT_TRUE(read_settings_document(read_file(home.settings_file())));

  loaded.settings.save();  // only the first save moves a file aside
  EXPECT_EQ(kept_aside(home).size(), 1u);
}

TEST(LoadSave, UnreadableFileIsNeverOverwrittenUnseen) {
  testing::TempHome home;
  fs::create_directories(home.settings_file() / "inside");  // a folder where the file should be
  ::testing::internal::CaptureStderr();
  SettingsLoad loaded = AppSettings::load_with_report();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("Failed to read settings file"));
  ASSERT_TRUE(loaded.problem);
  loaded.settings.save();
  auto aside = kept_aside(home);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(fs::exists(aside[0] / "inside"));
  EXPECT_TRUE(fs::is_regular_file(home.settings_file()));
}

TEST(LoadSave, OnlyAMissingFileMeansFirstRun) {
  testing::TempHome home;
  std::ofstream(home.data_dir()) << "a file where the folder should be";
  ::testing::internal::CaptureStderr();
  SettingsLoad loaded = AppSettings::load_with_report();
  loaded.settings.save();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(loaded.problem);
  EXPECT_THAT(err, HasSubstr("Failed to read settings file"));
  EXPECT_THAT(err, HasSubstr("Failed to create settings directory"));
  EXPECT_EQ(read_file(home.data_dir()), "a file where the folder should be");
}

TEST(LoadSave, ConcurrentSavesNeverInterleave) {
  testing::TempHome home;
  std::vector<AppSettings> documents;
  for (int i = 0; i < 8; ++i) {
    AppSettings s = AppSettings::default_document();
    s.font_family = "font-" + std::to_string(i);
    for (int p = 0; p < 50; ++p) s.projects.push_back(Project::create("p" + std::to_string(p), "/p"));
    documents.push_back(std::move(s));
  }
  std::vector<std::thread> threads;
  for (const auto& d : documents) threads.emplace_back([&d] { d.save(); });
  for (auto& t : threads) t.join();
  auto back = read_settings_document(read_file(home.settings_file()));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_TRUE(std::any_of(documents.begin(), documents.end(),
                          [&](const AppSettings& d) { return d.font_family == back->font_family; }));
  size_t files = std::distance(fs::directory_iterator(home.data_dir()), fs::directory_iterator());
  EXPECT_EQ(files, 1u);  // no temporary files left behind
}

TEST(LoadSave, LoadAndSavePublishTheModelCaches) {
  testing::TempHome home;
  write_settings(home, R"({"default_tool":"c","tools":{},"custom_models":{"codex":[{"id":" mine "}]}})");
  AppSettings s = AppSettings::load();
  auto models = custom_models_for_provider(AiProvider::OpenaiCodex);
  ASSERT_TRUE(models);
  EXPECT_EQ(models->at(0).id, "mine");
  s.custom_models.clear();
  s.save();
  EXPECT_FALSE(custom_models_for_provider(AiProvider::OpenaiCodex));
}

}  // namespace
}  // namespace qz_settings
