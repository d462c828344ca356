#include "git/rr_log.h"

#include <pthread.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "util/log.h"
#include "util/env.h"
#include "util/utf8.h"

namespace qz_git {
namespace {

using util::env::get_utf8;

}  // namespace

struct RrLogQueue::State {
  size_t capacity;
  std::function<bool(const std::string&)> write;
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> lines;
  bool closed = false;   // no more producers
  bool stopped = false;  // the consumer ended
  std::thread thread;
};

RrLogQueue::RrLogQueue(size_t capacity, std::function<bool(const std::string&)> write)
    : state_(std::make_shared<State>()) {
  state_->capacity = capacity;
  state_->write = std::move(write);
}

RrLogQueue::~RrLogQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
  }
  state_->ready.notify_all();
  if (state_->thread.joinable()) state_->thread.join();
}

bool RrLogQueue::start() {
  try {
    state_->thread = std::thread([state = state_] {
      ::pthread_setname_np(::pthread_self(), "qz-git-rr-cpu-l");
      for (;;) {
        std::string line;
        {
          std::unique_lock lock(state->mutex);
          state->ready.wait(lock, [&] { return state->closed || !state->lines.empty(); });
          if (state->lines.empty()) break;
          line = std::move(state->lines.front());
          state->lines.pop_front();
        }
        if (!state->write(line)) break;
      }
      std::lock_guard lock(state->mutex);
      state->stopped = true;
      state->lines.clear();
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool RrLogQueue::try_push(std::string line) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped || state_->closed || state_->lines.size() >= state_->capacity) return false;
    state_->lines.push_back(std::move(line));
  }
  state_->ready.notify_one();
  return true;
}

uint64_t now_unix_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

bool env_toggle_enabled(std::string_view value) {
  std::string v(util::utf8::trim_whitespace(value));
  for (char& c : v) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return !(v.empty() || v == "0" || v == "no" || v == "off" || v == "false");
}

bool resolve_report_switch(std::optional<std::string_view> git_runtime, std::optional<std::string_view> cpu) {
  if (git_runtime) return env_toggle_enabled(*git_runtime);
  return cpu && env_toggle_enabled(*cpu);
}

std::chrono::milliseconds parse_report_threshold(std::optional<std::string_view> value) {
  constexpr std::chrono::milliseconds kDefault(8);
  if (!value) return kDefault;
  std::string_view v = util::utf8::trim_whitespace(*value);
  if (v.starts_with('+')) v.remove_prefix(1);
  if (v.empty() || v.find_first_not_of("0123456789") != std::string_view::npos) return kDefault;
  uint64_t ms = 0;
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
  if (ec != std::errc() || ptr != v.data() + v.size() || ms > uint64_t(INT64_MAX)) return kDefault;
  return std::chrono::milliseconds(static_cast<int64_t>(ms));
}

bool git_report_enabled() {
  static const bool enabled = resolve_report_switch(get_utf8("QZ_RR_GIT_RUNTIME_LOG"), get_utf8("QZ_RR_CPU_LOG"));
  return enabled;
}

std::chrono::milliseconds report_threshold() {
  static const std::chrono::milliseconds threshold = parse_report_threshold(get_utf8("QZ_RR_CPU_LOG_MS"));
  return threshold;
}

void emit_rr_cpu_log(std::string line) {
  if (!git_report_enabled()) return;
  // Lives for the whole process: the logger thread must outlast every emitter.
  static RrLogQueue* sink = [] {
    auto* queue = new RrLogQueue(1024, [](const std::string& l) {
      return std::fprintf(stderr, "%s\n", l.c_str()) >= 0 && std::fflush(stderr) == 0;
    });
    if (!queue->start()) {
      QZ_LOG_TARGET(util::log::Level::Error, "qz_git::rr_log", "[rr-cpu] failed to spawn git rr-cpu logger: {}",
                    "thread creation failed");
      delete queue;
      return static_cast<RrLogQueue*>(nullptr);
    }
    return queue;
  }();
  if (sink) sink->try_push(std::move(line));
}

std::string format_ms(std::chrono::steady_clock::duration d) {
  return fmt::format("{:.2f}", std::chrono::duration<double, std::milli>(d).count());
}

}  // namespace qz_git
