// Loading, migrating and saving a large settings document: 500 projects
// and 2,000 worktrees with usage statistics, labels and pins. The anchor is
// a plain JSON parse and print of the same text with the general JSON
// library, which does neither the document's checks nor its repairs.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "ratio.h"
#include "settings/app_settings.h"
#include "settings/migrations.h"
#include "settings/settings_file.h"

namespace {

using namespace qz_settings;
namespace fs = std::filesystem;

AppSettings large_document() {
  AppSettings s = AppSettings::default_document();
  s.workspaces.push_back(Workspace::create("Default"));
  for (int p = 0; p < 500; ++p) {
    Project project = Project::create("project-" + std::to_string(p), "/src/project-" + std::to_string(p));
    project.ui_state.color = std::to_string((p * 37) % 360);
    project.settings.setup_scripts = std::vector<std::string>{"npm install", "make setup"};
    for (int w = 0; w < 4; ++w) {
      std::string key = "feature-" + std::to_string(w);
      auto& usage = project.ui_state.worktree_usage[key];
      usage.created_at = "2026-01-01T00:00:00+00:00";
      usage.last_interaction_at = "2026-01-02T03:04:05.123+00:00";
      usage.usage_score = 3.25 + w;
      usage.score_updated_at = "2026-01-02T03:04:05.123+00:00";
      project.ui_state.worktree_feature_labels[key].automatic_label = "Improve the thing number " + std::to_string(w);
      if (w == 0) project.ui_state.pinned_worktrees.push_back(key);
    }
    s.pinned_worktree_order.push_back({project.id, "feature-0"});
    s.workspaces[0].project_ids.push_back(project.id);
    s.projects.push_back(std::move(project));
  }
  s.active_workspace_id = s.workspaces[0].id;
  return s;
}

const std::string& large_text() {
  static const std::string text = *write_settings_document(large_document());
  return text;
}

// A temporary home holding the large settings file.
class BenchHome {
 public:
  BenchHome() {
    std::string pattern = (fs::temp_directory_path() / "qz-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    ::setenv("HOME", dir_.c_str(), 1);
    fs::create_directories(dir_ / ".quorvex");
  }
  ~BenchHome() { fs::remove_all(dir_); }
  void reset_file() const { std::ofstream(dir_ / ".quorvex" / "settings.json", std::ios::binary) << large_text(); }

 private:
  fs::path dir_;
};

void BM_LoadMigrateSave(benchmark::State& state) {
  BenchHome home;
  for (auto _ : state) {
    state.PauseTiming();
    home.reset_file();
    state.ResumeTiming();
    AppSettings s = AppSettings::load();
    s.save();
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(large_text().size()));
}
BENCHMARK(BM_LoadMigrateSave)->Unit(benchmark::kMillisecond);

void BM_ReadMigrateWrite(benchmark::State& state) {
  for (auto _ : state) {
    auto s = read_settings_document(large_text());
    run_migrations(*s);
    auto text = write_settings_document(*s);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(large_text().size()));
}
BENCHMARK(BM_ReadMigrateWrite)->Unit(benchmark::kMillisecond);

void BM_JsonParseAndDump(benchmark::State& state) {
  for (auto _ : state) {
    auto value = nlohmann::ordered_json::parse(large_text());
    std::string text = value.dump(2);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(large_text().size()));
}
BENCHMARK(BM_JsonParseAndDump)->Unit(benchmark::kMillisecond);

QZ_BENCH_RATIO(BM_ReadMigrateWrite, BM_JsonParseAndDump, 1.5);

}  // namespace
