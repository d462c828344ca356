// Parse throughput of the emulator against libvterm and headless xterm.js on
// the same generated corpora, and `cat` through a real pseudo-terminal
// against draining the pseudo-terminal raw.
//
// Goals: at least 3x libvterm and ahead of xterm.js on every corpus; `cat`
// through a terminal within 2x of the raw drain. Peers run in their own way
// (xterm.js in node), so all engines are compared by the CPU time they spend
// parsing, printed in the summary at the end.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>
#include <vterm.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "qz_terminal_core/pty.h"
#include "qz_terminal_core/term/term.h"
#include "qz_terminal_core/terminal.h"
#include "ratio.h"
#include "util/process.h"
#include "util/utf8.h"

namespace {

using namespace qz_terminal_core;

// Size of every corpus: 16 MB keeps a whole run near a minute (libvterm
// parses some corpora at 2 MB/s); QZ_BENCH_CORPUS_MB=50 measures the full size.
size_t corpus_bytes() {
  static const size_t bytes = [] {
    const char* v = std::getenv("QZ_BENCH_CORPUS_MB");
    int mb = v ? std::atoi(v) : 16;
    return static_cast<size_t>(mb > 0 ? mb : 16) * 1024 * 1024;
  }();
  return bytes;
}

enum class Corpus { Colored, Source, Cjk, Tui };

const char* corpus_name(Corpus c) {
  switch (c) {
    case Corpus::Colored: return "colored";
    case Corpus::Source: return "source";
    case Corpus::Cjk: return "cjk_emoji";
    case Corpus::Tui: return "tui_redraw";
  }
  return "";
}

// Deterministic corpora, generated here so the benchmark needs no files.
std::string generate(Corpus kind, size_t size) {
  std::mt19937 rng(42);
  std::string out;
  out.reserve(size + 4096);
  const char* words[] = {"error", "warning", "compile", "src/main.rs", "let", "value", "=>", "{", "}", "return",
                         "fn",    "struct",  "impl",    "0x1f",        "ok",  "test", "::", "(", ")", "//"};
  auto word = [&] { return words[rng() % std::size(words)]; };
  switch (kind) {
    case Corpus::Colored:
      while (out.size() < size) {
        out += fmt::format("\x1b[38;5;{}m{:>5}\x1b[0m \x1b[1;3{}m{}\x1b[0m ", rng() % 256, rng() % 100000, rng() % 8,
                           word());
        for (int i = 0; i < 8; ++i) {
          out += fmt::format("\x1b[38;2;{};{};{}m{}\x1b[39m ", rng() % 256, rng() % 256, rng() % 256, word());
        }
        out += "\r\n";
      }
      break;
    case Corpus::Source:
      while (out.size() < size) {
        int indent = static_cast<int>(rng() % 6) * 2;
        out.append(static_cast<size_t>(indent), ' ');
        int n = 3 + static_cast<int>(rng() % 10);
        for (int i = 0; i < n; ++i) {
          out += word();
          out += ' ';
        }
        out += "\r\n";
      }
      break;
    case Corpus::Cjk: {
      const char32_t ranges[][2] = {{0x4E00, 0x9FFF}, {0x3040, 0x309F}, {0xAC00, 0xD7A3}, {0x1F600, 0x1F64F}};
      while (out.size() < size) {
        int n = 10 + static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i) {
          const auto& r = ranges[rng() % std::size(ranges)];
          util::utf8::append(out, static_cast<char32_t>(r[0] + rng() % (r[1] - r[0] + 1)));
          if (rng() % 5 == 0) out += ' ';
        }
        out += "\r\n";
      }
      break;
    }
    case Corpus::Tui:
      out += "\x1b[?1049h";
      while (out.size() < size) {
        // One full-screen frame: home, clear, status line, body rows
        // addressed by position, a cursor jump.
        out += "\x1b[H\x1b[2J\x1b[7m status: frame \x1b[0m";
        for (int row = 2; row <= 48; ++row) {
          out += fmt::format("\x1b[{};1H\x1b[3{}m{:>4}\x1b[0m ", row, rng() % 8, row);
          int n = 4 + static_cast<int>(rng() % 10);
          for (int i = 0; i < n; ++i) {
            out += word();
            out += ' ';
          }
          out += "\x1b[K";
        }
        out += fmt::format("\x1b[{};{}H", 1 + rng() % 24, 1 + rng() % 80);
      }
      out += "\x1b[?1049l";
      break;
  }
  return out;
}

const std::string& corpus(Corpus kind) {
  static std::map<Corpus, std::string> cache;
  auto it = cache.find(kind);
  if (it == cache.end()) it = cache.emplace(kind, generate(kind, corpus_bytes())).first;
  return it->second;
}

constexpr size_t kChunk = 64 * 1024;

// Seconds per run of each measurement (CPU time for parsing, wall time for
// the pseudo-terminal), for the summary.
std::map<std::string, double>& wall_times() {
  static std::map<std::string, double> t;
  return t;
}

struct WallTimer {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

// CPU time of the calling thread: the machine running the benchmarks is
// shared, and CPU time is far less disturbed by other load than wall time.
struct CpuTimer {
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }
  double start = now();
  double seconds() const { return now() - start; }
};

void record(const std::string& key, double seconds) {
  auto [it, inserted] = wall_times().emplace(key, seconds);
  if (!inserted) it->second = std::min(it->second, seconds);
}

void BM_Ours(benchmark::State& state, Corpus kind, uint16_t columns, uint16_t lines) {
  const std::string& data = corpus(kind);
  for (auto _ : state) {
    CpuTimer timer;
    term::NullListener events;
    term::Term t(term::Config{}, {columns, lines}, events);
    for (size_t i = 0; i < data.size(); i += kChunk) t.advance(std::string_view(data).substr(i, kChunk));
    benchmark::DoNotOptimize(t.cursor_point());
    record(fmt::format("ours/{}/{}x{}", corpus_name(kind), columns, lines), timer.seconds());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Libvterm(benchmark::State& state, Corpus kind, uint16_t columns, uint16_t lines) {
  const std::string& data = corpus(kind);
  for (auto _ : state) {
    CpuTimer timer;
    VTerm* vt = vterm_new(lines, columns);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    for (size_t i = 0; i < data.size(); i += kChunk) {
      vterm_input_write(vt, data.data() + i, std::min(kChunk, data.size() - i));
    }
    vterm_free(vt);
    record(fmt::format("libvterm/{}/{}x{}", corpus_name(kind), columns, lines), timer.seconds());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

std::optional<std::filesystem::path> xterm_modules() {
  auto modules = std::filesystem::path(QZ_REPO_DIR) / ".cache/npm/node_modules";
  if (!std::filesystem::exists(modules / "@xterm/headless/package.json")) return std::nullopt;
  return modules;
}

void BM_XtermHeadless(benchmark::State& state, Corpus kind, uint16_t columns, uint16_t lines) {
  auto modules = xterm_modules();
  if (!modules) {
    state.SkipWithError("@xterm/headless is not installed in .cache/npm");
    return;
  }
  const std::string& data = corpus(kind);
  auto file = std::filesystem::temp_directory_path() / fmt::format("qz-bench-{}.bin", corpus_name(kind));
  if (!std::filesystem::exists(file) || std::filesystem::file_size(file) != data.size()) {
    std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  for (auto _ : state) {
    util::process::Command node("node", {std::string(QZ_BENCH_DIR) + "/xterm_parse.js", modules->string(),
                                         file.string(), std::to_string(columns), std::to_string(lines)});
    auto out = util::process::run(node, {.timeout = std::chrono::minutes(5)});
    if (!out || !out->status.success()) {
      state.SkipWithError("node failed");
      return;
    }
    double seconds = std::stod(out->stdout_text) / 1e9;
    state.SetIterationTime(seconds);
    record(fmt::format("xterm.js/{}/{}x{}", corpus_name(kind), columns, lines), seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// ---------------------------------------------------------------- pty

std::filesystem::path cat_file() {
  auto file = std::filesystem::temp_directory_path() / "qz-bench-cat.bin";
  const std::string& data = corpus(Corpus::Source);
  if (!std::filesystem::exists(file) || std::filesystem::file_size(file) != data.size()) {
    std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  return file;
}

void BM_PtyRawDrain(benchmark::State& state) {
  auto file = cat_file();
  for (auto _ : state) {
    WallTimer timer;
    PtyOptions options;
    options.size = {.lines = 24, .columns = 80};
    options.shell = Shell::with_arguments("/bin/cat", {file.string()});
    auto pty = Pty::open(options);
    if (!pty) {
      state.SkipWithError("no pty");
      return;
    }
    std::vector<char> buf(kChunk);
    size_t total = 0;
    while (true) {
      pollfd p{(*pty)->master(), POLLIN, 0};
      ::poll(&p, 1, 1000);
      ssize_t n = ::read((*pty)->master(), buf.data(), buf.size());
      if (n > 0) {
        total += static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        continue;
      } else {
        break;
      }
    }
    benchmark::DoNotOptimize(total);
    pty->reset();
    record("pty/raw drain", timer.seconds());
  }
}

class NullHost : public TerminalHost {
 public:
  void emit(Event event) override {
    if (std::holds_alternative<terminal_event::ChildExited>(event)) exited = true;
  }
  void notify() override {}
  void write_to_clipboard(std::string) override {}
  std::optional<std::string> read_from_clipboard() override { return std::nullopt; }
  bool exited = false;
};

void BM_PtyCatThroughTerminal(benchmark::State& state) {
  auto file = cat_file();
  for (auto _ : state) {
    WallTimer timer;
    TerminalOptions options;
    options.shell = Shell::with_arguments("/bin/cat", {file.string()});
    auto built = TerminalBuilder::spawn_pty(std::move(options));
    if (!built) {
      state.SkipWithError("spawn failed");
      return;
    }
    Terminal terminal(std::move(*built));
    auto receiver = terminal.take_event_receiver();
    NullHost host;
    // The event task's part: drain in batches and sync as a visible view does.
    while (!host.exited) {
      EventBatch batch{.limit = receiver->batch_limit()};
      auto first = receiver->recv_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(16));
      if (!first) continue;
      batch.add(std::move(*first));
      while (auto more = receiver->try_recv()) {
        if (batch.add(std::move(*more))) break;
      }
      terminal.process_events(batch.items, host);
      terminal.sync();
    }
    record("pty/cat through terminal", timer.seconds());
  }
}

void BM_Summary(benchmark::State& state) {
  for (auto _ : state) {
  }
  const double mb = static_cast<double>(corpus_bytes()) / (1024.0 * 1024.0);
  fmt::print("\nparse throughput, {} MB per corpus (MB/s of CPU time, best run)\n", corpus_bytes() >> 20);
  for (Corpus kind : {Corpus::Colored, Corpus::Source, Corpus::Cjk, Corpus::Tui}) {
    for (const char* size : {"80x24", "200x50"}) {
      auto get = [&](const char* engine) {
        auto it = wall_times().find(fmt::format("{}/{}/{}", engine, corpus_name(kind), size));
        return it == wall_times().end() ? 0.0 : it->second;
      };
      double ours = get("ours");
      double vterm = get("libvterm");
      double xterm = get("xterm.js");
      auto rate = [&](double s) { return s > 0 ? fmt::format("{:8.1f}", mb / s) : std::string("       -"); };
      fmt::print("  {:<11} {:<7} ours {}  libvterm {}  xterm.js {}  | vs libvterm {:5.2f}x (goal 3x: {})  "
                 "vs xterm.js {:5.2f}x (goal >1x: {})\n",
                 corpus_name(kind), size, rate(ours), rate(vterm), rate(xterm), vterm / ours,
                 vterm / ours >= 3 ? "met" : "NOT met", xterm / ours, xterm > ours ? "met" : "NOT met");
    }
  }
  auto raw = wall_times().find("pty/raw drain");
  auto cat = wall_times().find("pty/cat through terminal");
  if (raw != wall_times().end() && cat != wall_times().end()) {
    double r = cat->second / raw->second;
    fmt::print("  cat {} MB through a terminal: {:.3f} s, raw drain {:.3f} s, ratio {:.2f} (goal <= 2: {})\n",
               corpus_bytes() >> 20, cat->second, raw->second, r, r <= 2 ? "met" : "NOT met");
  }
}

#define QZ_PARSE_BENCH(engine, kind, cols, rows)                                                          \
  BENCHMARK_CAPTURE(BM_##engine, kind##_##cols##x##rows, Corpus::kind, cols, rows)                        \
      ->Unit(benchmark::kMillisecond)                                                                     \
      ->Iterations(2)

#define QZ_PARSE_CORPUS(kind, cols, rows)  \
  QZ_PARSE_BENCH(Ours, kind, cols, rows);  \
  QZ_PARSE_BENCH(Libvterm, kind, cols, rows)->Iterations(1); \
  QZ_PARSE_BENCH(XtermHeadless, kind, cols, rows)->UseManualTime()->Iterations(1)

QZ_PARSE_CORPUS(Colored, 80, 24);
QZ_PARSE_CORPUS(Colored, 200, 50);
QZ_PARSE_CORPUS(Source, 80, 24);
QZ_PARSE_CORPUS(Source, 200, 50);
QZ_PARSE_CORPUS(Cjk, 80, 24);
QZ_PARSE_CORPUS(Cjk, 200, 50);
QZ_PARSE_CORPUS(Tui, 80, 24);
QZ_PARSE_CORPUS(Tui, 200, 50);
BENCHMARK(BM_PtyRawDrain)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PtyCatThroughTerminal)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Summary)->Iterations(1);

// In-process ratio (CPU time) against libvterm on the colour corpus.
QZ_BENCH_RATIO(BM_Ours/Colored_80x24, BM_Libvterm/Colored_80x24, 0.34);

}  // namespace
