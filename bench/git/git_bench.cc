// Status and diff summary of a large work tree against the git program on the
// same repository in the same run. The repository (50,000 files, 2,000 of
// them changed) is generated in a temporary folder when the benchmark starts.
//
// The goal is about latency, and both sides use more than the benchmark's
// thread (the git program a child process with its own threads, the subject
// a few threads of its own), which the benchmark's CPU clock does not see.
// So the benchmark thread waits for either side by spinning: the CPU time
// the ratio compares is then each side's wall time.
//
// Repeated status reads of an unchanged index are the common case (the
// application polls); the "IndexChanged" pair stages or unstages one file
// before every read, outside the measured time, so that every read starts
// from a changed index with something staged.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "git/diff.h"
#include "git/repo.h"
#include "ratio.h"
#include "util/process.h"

namespace {
namespace fs = std::filesystem;

constexpr int kDirs = 500;
constexpr int kFilesPerDir = 100;  // 50,000 files
constexpr int kChangedEvery = 25;  // 2,000 changed

void run_git(const fs::path& cwd, std::vector<std::string> args, bool any_status = false) {
  util::process::Command cmd("git", std::move(args));
  cmd.current_dir(cwd);
  auto out = util::process::run(cmd, {.timeout = std::chrono::minutes(5)});
  if (!out || (!any_status && !out->status.success())) {
    std::fprintf(stderr, "git failed: %s\n", out ? out->stderr_text.c_str() : out.error().to_string().c_str());
    std::exit(1);
  }
}

class Fixture {
 public:
  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "qz-git-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    repo_ = root_ / "repo";
    fs::create_directories(root_ / "home");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_AUTHOR_NAME", "Bench", 1);
    ::setenv("GIT_AUTHOR_EMAIL", "bench@example.test", 1);
    ::setenv("GIT_COMMITTER_NAME", "Bench", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "bench@example.test", 1);
    git_libgit2_init();
    for (int level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL}) {
      git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, (root_ / "home").c_str());
    }
    generate();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& repo() const { return repo_; }

 private:
  static std::string content(int d, int f) {
    std::string text;
    for (int line = 0; line < 20; ++line) text += "line " + std::to_string(line) + " of " + std::to_string(d * 1000 + f) + "\n";
    return text;
  }
  void generate() {
    std::fprintf(stderr, "generating %d files in %s ...\n", kDirs * kFilesPerDir, repo_.c_str());
    timeval old[2] = {{1600000000, 0}, {1600000000, 0}};
    for (int d = 0; d < kDirs; ++d) {
      fs::path dir = repo_ / ("dir" + std::to_string(d / 50)) / ("sub" + std::to_string(d));
      fs::create_directories(dir);
      for (int f = 0; f < kFilesPerDir; ++f) {
        fs::path file = dir / ("file" + std::to_string(f) + ".txt");
        std::ofstream(file) << content(d, f);
        ::utimes(file.c_str(), old);  // well before the index: no racily clean entries
      }
    }
    run_git(repo_, {"init", "-q", "-b", "main"});
    run_git(repo_, {"add", "-A"});
    run_git(repo_, {"commit", "-q", "-m", "generated"});
    int changed = 0;
    for (int d = 0; d < kDirs; ++d) {
      for (int f = 0; f < kFilesPerDir; ++f) {
        if ((d * kFilesPerDir + f) % kChangedEvery != 0) continue;
        fs::path file = repo_ / ("dir" + std::to_string(d / 50)) / ("sub" + std::to_string(d)) / ("file" + std::to_string(f) + ".txt");
        std::ofstream(file, std::ios::app) << "changed line\n";
        ++changed;
      }
    }
    // Settles the index once, as any earlier status would; it exits 1 because
    // files changed.
    run_git(repo_, {"update-index", "-q", "--refresh"}, true);
    std::fprintf(stderr, "changed %d files\n", changed);
  }
  fs::path root_;
  fs::path repo_;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Runs git and waits by spinning, so the run's CPU time is its wall time.
void run_git_spinning(benchmark::State& state, std::vector<std::string> args) {
  util::process::Command cmd("git", std::move(args));
  cmd.current_dir(fixture().repo());
  cmd.stdout_mode = util::process::Stdio::Null;
  cmd.stderr_mode = util::process::Stdio::Null;
  auto child = util::process::spawn(cmd);
  if (!child) {
    state.SkipWithError("git did not start");
    return;
  }
  for (;;) {
    auto status = child->wait(std::chrono::milliseconds(0));
    if (!status || *status) break;
  }
}

// Runs `work` on another thread and spins until it is done.
template <class Fn>
void run_spinning(Fn work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done.store(true, std::memory_order_release);
  });
  while (!done.load(std::memory_order_acquire)) {
  }
  worker.join();
}

// One status read of the fixture, as the application does it.
void read_status(benchmark::State& state, const fs::path& repo) {
  bool ok = false;
  run_spinning([&] {
    auto opened = qz_git::GitRepo::open(repo);
    auto list = opened->all_status();
    ok = list && list->size() == 2000;
  });
  if (!ok) state.SkipWithError("unexpected status list");
}

void BM_QzStatus(benchmark::State& state) {
  const fs::path& repo = fixture().repo();
  for (auto _ : state) {
    read_status(state, repo);
  }
}
BENCHMARK(BM_QzStatus)->Unit(benchmark::kMillisecond);

void BM_GitStatusPorcelain(benchmark::State& state) {
  fixture();
  for (auto _ : state) run_git_spinning(state, {"status", "--porcelain"});
}
BENCHMARK(BM_GitStatusPorcelain)->Unit(benchmark::kMillisecond);
QZ_BENCH_RATIO(BM_QzStatus, BM_GitStatusPorcelain, 1.0);

// Stages or unstages one changed file, alternately; `unstage` leaves the
// index as the other benchmarks expect it.
bool staged = false;
void stage_or_unstage() {
  staged = !staged;
  if (staged) {
    run_git(fixture().repo(), {"add", "dir0/sub0/file0.txt"});
  } else {
    run_git(fixture().repo(), {"reset", "-q", "--", "dir0/sub0/file0.txt"});
  }
}
void change_index(benchmark::State& state) {
  state.PauseTiming();
  stage_or_unstage();
  state.ResumeTiming();
}
void unstage() {
  if (staged) stage_or_unstage();
}

void BM_QzStatusIndexChanged(benchmark::State& state) {
  const fs::path& repo = fixture().repo();
  for (auto _ : state) {
    change_index(state);
    read_status(state, repo);
  }
  unstage();
}
BENCHMARK(BM_QzStatusIndexChanged)->Unit(benchmark::kMillisecond);

void BM_GitStatusIndexChanged(benchmark::State& state) {
  fixture();
  for (auto _ : state) {
    change_index(state);
    run_git_spinning(state, {"status", "--porcelain"});
  }
  unstage();
}
BENCHMARK(BM_GitStatusIndexChanged)->Unit(benchmark::kMillisecond);
QZ_BENCH_RATIO(BM_QzStatusIndexChanged, BM_GitStatusIndexChanged, 1.0);

void BM_QzDiffSummary(benchmark::State& state) {
  const fs::path& repo = fixture().repo();
  for (auto _ : state) {
    bool ok = false;
    run_spinning([&] {
      auto opened = qz_git::GitRepo::open(repo);
      auto files = qz_git::diff_file_stats_index_to_workdir(opened->raw(), repo);
      ok = files && files->size() == 2000;
    });
    if (!ok) state.SkipWithError("unexpected diff summary");
  }
}
BENCHMARK(BM_QzDiffSummary)->Unit(benchmark::kMillisecond);

void BM_GitDiffStat(benchmark::State& state) {
  fixture();
  for (auto _ : state) run_git_spinning(state, {"diff", "--stat"});
}
BENCHMARK(BM_GitDiffStat)->Unit(benchmark::kMillisecond);
QZ_BENCH_RATIO(BM_QzDiffSummary, BM_GitDiffStat, 1.0);

}  // namespace
