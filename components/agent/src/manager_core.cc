// Construction, the small read and write operations, and the channels.

#include <cstdlib>

#include "agent/agent_state_manager.h"
#include "agent/runtime_files.h"
#include "settings/runtime_paths.h"
#include "debug_text.h"
#include "report.h"

namespace qz_agent {

ManagerOptions ManagerOptions::from_environment() {
  ManagerOptions options;
  const char* lifecycle = std::getenv("QUORVEX_LIFECYCLE_TRACE");
  options.lifecycle_trace = lifecycle != nullptr && std::string_view(lifecycle) == "1";
  options.hook_trace = std::getenv("QUORVEX_HOOK_TRACE") != nullptr;
  options.data_dir = qz_settings::runtime_quorvex_dir();
  return options;
}

AgentStateManager::AgentStateManager(ManagerOptions options)
    : hook_trace_(options.hook_trace),
      data_dir_(std::move(options.data_dir)),
      hook_token_(options.hook_token.empty() ? generate_hook_token() : std::move(options.hook_token)),
      session_lookup_(options.session_lookup ? std::move(options.session_lookup) : make_file_session_lookup()),
      clock_(options.clock ? std::move(options.clock) : [] { return Clock::now(); }),
      discovery_interval_(options.discovery_interval),
      hook_port_(options.hook_port),
      state_change_(channel<Tick>()),
      settled_review_(channel<std::string>(kSettledReviewCapacity)),
      lifecycle_notification_(channel<LifecycleNotificationSignalIntent>()),
      prompt_submit_(channel<PromptSubmitSignal>()) {
  *app_active_.lock() = true;
  *notification_sounds_.lock() = options.sounds;
  *coordinator_.lock() = LifecycleCoordinator(options.lifecycle_trace);
  {
    auto [tx, rx] = channel<Tick>();
    notifications_save_tx_ = tx;
    writer_ = std::thread([this, rx = std::move(rx)]() mutable { notification_writer_loop(std::move(rx)); });
  }
}

AgentStateManager::~AgentStateManager() {
  {
    std::lock_guard lock(discovery_mutex_);
    for (DiscoveryThread& t : discovery_threads_) t.thread.request_stop();
  }
  discovery_wake_.notify_all();
  std::vector<DiscoveryThread> threads;
  {
    std::lock_guard lock(discovery_mutex_);
    threads.swap(discovery_threads_);
  }
  threads.clear();  // joins
  notifications_save_tx_.reset();  // the writer drains what is queued and ends
  if (writer_.joinable()) writer_.join();
}

std::shared_ptr<AgentStateManager> AgentStateManager::new_with_notification_sounds(uint16_t preferred_port,
                                                                                   NotificationSoundSettings sounds) {
  ManagerOptions options = ManagerOptions::from_environment();
  options.hook_port = preferred_port;
  options.sounds = sounds;
  return std::make_shared<AgentStateManager>(std::move(options));
}

bool AgentStateManager::set_app_active(bool active) {
  auto locked = app_active_.lock();
  bool was = *locked;
  *locked = active;
  return active && !was;
}

bool AgentStateManager::is_terminal_visible(std::string_view terminal_id) {
  auto map = terminal_visibility_.lock();
  auto it = map->find(terminal_id);
  return it != map->end() && it->second;
}

void AgentStateManager::set_terminal_visible(std::string_view terminal_id, bool visible) {
  terminal_visibility_.lock()->insert_or_assign(std::string(terminal_id), visible);
}

TerminalSurface AgentStateManager::surface_for_terminal(std::string_view terminal_id) {
  auto map = terminal_surfaces_.lock();
  auto it = map->find(terminal_id);
  return it == map->end() ? TerminalSurface::TerminalSession : it->second;
}

void AgentStateManager::signal_state_change() { (void)state_change_.first.try_send(Tick{}); }

void AgentStateManager::request_notifications_save() {
  if (!notifications_save_tx_) return;
  if (auto sent = notifications_save_tx_->try_send(Tick{}); !sent) {
    report_problem("[agent] Failed to queue notifications save: {}", sent.error().message());
  }
}

void AgentStateManager::send_settled_review(std::string worktree_path) {
  if (auto sent = settled_review_.first.try_send(std::move(worktree_path)); !sent) {
    report_problem("[agent] settled review event dropped (channel full): {}", sent.error().message());
  }
}

void AgentStateManager::send_prompt_submit(PromptSubmitSignal signal) {
  std::string terminal = signal.terminal_id;
  std::optional<std::string> excerpt = signal.message_excerpt;
  if (auto sent = prompt_submit_.first.try_send(std::move(signal)); !sent) {
    report_problem("[agent] prompt submit signal dropped for terminal_id={} message_excerpt={}: {}", terminal,
                   debug_optional(excerpt), sent.error().message());
  }
}

void AgentStateManager::enqueue_notification_signal(const Sender<LifecycleNotificationSignalIntent>& sender,
                                                    LifecycleNotificationSignalIntent intent) {
  if (auto sent = sender.try_send(std::move(intent)); !sent) {
    report_problem("[agent][notification] dropped lifecycle notification signal: {}", sent.error().message());
  }
}

}  // namespace qz_agent
