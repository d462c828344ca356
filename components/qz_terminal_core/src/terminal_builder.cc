// Spawning: admission, the child's environment, the pseudo-terminal and the
// reader thread.

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qz_terminal_core/terminal.h"
#include "qz_terminal_core/theme_compat.h"
#include "util/log.h"
#include "util/utf8.h"

namespace qz_terminal_core {

std::atomic<uint64_t> NEXT_TERMINAL_SPAWN_ATTEMPT_ID{1};

bool cursor_debug_enabled() {
  static const bool enabled = [] {
    const char* v = std::getenv("QZ_TERMINAL_CURSOR_DEBUG");
    return v != nullptr && util::utf8::is_valid(v) && *v != '\0' && std::string_view(v) != "0";
  }();
  return enabled;
}

namespace {

// Debian installs only C.UTF-8 unless asked for more.
const char* fallback_lang() {
  static const char* lang = [] {
    locale_t l = newlocale(LC_ALL_MASK, "en_US.UTF-8", nullptr);
    if (l == nullptr) return "C.UTF-8";
    freelocale(l);
    return "en_US.UTF-8";
  }();
  return lang;
}

term::Config config_for(const TerminalOptions& options) {
  term::Config config;
  config.scrolling_history = std::min(options.max_scroll_history_lines.value_or(10000), term::kMaxScrollingHistory);
  config.default_cursor_style.blinking = options.cursor_blinking;
  return config;
}

TerminalError error_for(const TerminalOptions& options, util::Error source) {
  TerminalError e{options.working_directory, std::nullopt, std::nullopt, options.shell.title_override,
                  std::move(source)};
  if (options.shell.kind != Shell::Kind::System) {
    e.program = options.shell.program;
    e.args = options.shell.args;
  }
  return e;
}

}  // namespace

std::string TerminalError::to_string() const {
  auto opt = [](const auto& v) { return v ? fmt::format("Some({:?})", *v) : std::string("None"); };
  std::string args_text = "None";
  if (args) args_text = fmt::format("Some({})", fmt::join(*args, " "));
  return fmt::format("TerminalError {{ directory: {}, program: {}, args: {}, title_override: {}, source: {} }}",
                     directory ? fmt::format("Some({:?})", directory->string()) : "None", opt(program), args_text,
                     opt(title_override), source.to_string());
}

std::map<std::string, std::string> complete_env(std::map<std::string, std::string> env,
                                                const std::string& program_version) {
  env.erase("SHLVL");
  if (!env.contains("LANG")) {
    const char* inherited = std::getenv("LANG");
    if (inherited == nullptr || !util::utf8::is_valid(inherited)) env["LANG"] = fallback_lang();
  }
  env["TERM_PROGRAM"] = "Quorvex";
  env["TERM_PROGRAM_VERSION"] = program_version;
  env["TERM"] = "xterm-256color";
  env["COLORTERM"] = "truecolor";
  env["COLORFGBG"] = std::string(colorfgbg_for_active_palette());
  return env;
}

namespace {

// Spawns with a permit already held, reports the outcome and returns the permit.
TerminalBuilder::Built spawn_with_permit(TerminalOptions options, SpawnSupervisor& supervisor, uint64_t permit,
                                         std::chrono::steady_clock::time_point start) {
  options.env = complete_env(std::move(options.env), options.program_version);
  auto result = TerminalBuilder::spawn_pty(std::move(options));
  auto elapsed = std::chrono::steady_clock::now() - start;
  auto latency = elapsed.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  supervisor.record_spawn_outcome(static_cast<uint64_t>(latency), result.has_value());
  supervisor.release(permit);
  return result;
}

scheduler::Task<TerminalBuilder::Built> spawn_task(TerminalOptions options, scheduler::BackgroundExecutor executor,
                                                   SpawnSupervisor& supervisor) {
  auto start = std::chrono::steady_clock::now();
  uint64_t permit = co_await supervisor.acquire_async(executor);
  co_return spawn_with_permit(std::move(options), supervisor, permit, start);
}

}  // namespace

scheduler::Task<TerminalBuilder::Built> TerminalBuilder::build_async(TerminalOptions options,
                                                                     scheduler::BackgroundExecutor executor,
                                                                     SpawnSupervisor& supervisor) {
  auto body = spawn_task(std::move(options), executor, supervisor);
  return executor.spawn(std::move(body));
}

std::expected<TerminalBuilder, TerminalError> TerminalBuilder::build(TerminalOptions options,
                                                                     SpawnSupervisor& supervisor) {
  auto start = std::chrono::steady_clock::now();
  uint64_t permit = supervisor.acquire();
  return spawn_with_permit(std::move(options), supervisor, permit, start);
}

std::expected<TerminalBuilder, TerminalError> TerminalBuilder::spawn_pty(TerminalOptions options) {
  PtyOptions pty_options;
  pty_options.size = options.bounds.window_size();
  pty_options.working_directory = options.working_directory;
  pty_options.shell = options.shell;
  pty_options.env = std::move(options.env);
  pty_options.window_id = options.window_id;
  auto pty = Pty::open(pty_options);
  if (!pty) return std::unexpected(error_for(options, std::move(pty).error()));

  int dup = ::fcntl((*pty)->master(), F_DUPFD_CLOEXEC, 0);
  if (dup < 0) {
    QZ_LOG_TARGET(util::log::Level::Warn, "qz_terminal_core::terminal", "pty_process_info: failed to dup PTY fd {}: {}",
                  (*pty)->master(), std::strerror(errno));
  }
  TerminalBuilder b;
  b.process_info_ = std::make_shared<PtyProcessInfo>(std::make_shared<PtyForegroundPid>(dup, (*pty)->child()));
  b.config_ = config_for(options);
  auto [sender, receiver] = channel();
  b.term_ = std::make_shared<SharedTerm>(b.config_, term::GridSize{options.bounds.columns(), options.bounds.lines()},
                                         std::make_unique<TerminalEventListener>(sender));
  if (options.disable_alternate_scroll) {
    QZ_DEBUG("Unsetting private mode: 1007");
    b.term_->term.set_private_mode(1007, false);
  }
  auto loop = PtyEventLoop::start(b.term_, sender, std::move(*pty));
  if (!loop) return std::unexpected(error_for(options, std::move(loop).error()));
  b.notifier_ = loop->notifier;
  b.reader_ = std::move(loop->thread);
  b.events_.emplace(std::move(receiver));
  b.regex_searches_ = std::make_shared<RegexSearches>(options.path_hyperlink_regexes, options.path_hyperlink_timeout_ms);
  options.env.clear();
  b.options_ = std::move(options);
  return b;
}

TerminalBuilder TerminalBuilder::display_only(const TerminalOptions& options) {
  TerminalBuilder b;
  b.options_ = options;
  b.options_.env.clear();
  b.config_ = config_for(options);
  b.term_ = std::make_shared<SharedTerm>(b.config_, term::GridSize{options.bounds.columns(), options.bounds.lines()},
                                         std::make_unique<term::NullListener>());
  if (options.disable_alternate_scroll) b.term_->term.set_private_mode(1007, false);
  b.process_info_ = std::make_shared<PtyProcessInfo>(std::make_shared<NullPidGetter>());
  b.regex_searches_ = std::make_shared<RegexSearches>(options.path_hyperlink_regexes, options.path_hyperlink_timeout_ms);
  return b;
}

TerminalBuilder::~TerminalBuilder() {
  // A builder dropped before it became a terminal still ends its session.
  if (notifier_) notifier_->send(LoopMessage::shutdown());
  if (reader_.joinable()) reader_.join();
}

}  // namespace qz_terminal_core
