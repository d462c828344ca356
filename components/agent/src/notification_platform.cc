#include "agent/notification_platform.h"

#include <gio/gio.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "report.h"
#include "util/process.h"
#include "util/utf8.h"

namespace qz_agent {
namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 5000;

// D-Bus strings are valid UTF-8 without NUL characters.
std::string bus_text(std::string_view text) {
  std::string valid = util::utf8::to_valid(text);
  std::erase(valid, '\0');
  return valid;
}

std::string take_error(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

struct NotificationPlatform::Impl {
  struct Tracked {
    std::string identifier;
    uint32_t id = 0;
    std::optional<NotificationNavigationMetadata> metadata;
  };

  NotificationPlatformOptions options;
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  std::thread thread;
  std::unique_ptr<SoundPlayer> player;

  // On the operation thread only.
  GDBusConnection* connection = nullptr;
  std::string connect_error;
  guint action_subscription = 0;
  guint closed_subscription = 0;
  std::optional<bool> body_markup;
  std::deque<Tracked> tracked;  // oldest first

  std::mutex mutex;
  std::condition_variable performed_cv;
  std::deque<NotificationOperation> queue;
  uint64_t enqueued = 0;
  uint64_t performed = 0;
  std::weak_ptr<AgentStateManager> manager;
  bool delegate_registered = false;

  void start() {
    std::promise<void> ready;
    thread = std::thread([this, &ready] {
      g_main_context_push_thread_default(context);
      connect();
      ready.set_value();
      g_main_loop_run(loop);
      if (connection) {
        g_dbus_connection_signal_unsubscribe(connection, action_subscription);
        g_dbus_connection_signal_unsubscribe(connection, closed_subscription);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        connection = nullptr;
      }
      // Let pending idle sources and signal deliveries finish.
      while (g_main_context_iteration(context, FALSE)) {
      }
      g_main_context_pop_thread_default(context);
    });
    ready.get_future().wait();
  }

  void connect() {
    GError* error = nullptr;
    std::string address;
    if (options.bus_address) {
      address = *options.bus_address;
    } else {
      gchar* session = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
      if (!session) {
        connect_error = "no session bus: " + take_error(error);
        return;
      }
      address = session;
      g_free(session);
    }
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
      connect_error = "cannot connect to the session bus: " + take_error(error);
      return;
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    action_subscription = g_dbus_connection_signal_subscribe(connection, nullptr, kInterface, "ActionInvoked", kObjectPath,
                                                             nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Impl::on_action, this, nullptr);
    closed_subscription =
        g_dbus_connection_signal_subscribe(connection, nullptr, kInterface, "NotificationClosed", kObjectPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, &Impl::on_closed, this, nullptr);
  }

  // Runs `function` on the operation thread and waits for it.
  template <class F>
  auto on_thread(F function) {
    using R = decltype(function());
    std::packaged_task<R()> task(std::move(function));
    auto result = task.get_future();
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::packaged_task<R()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        &task, nullptr);
    return result.get();
  }

  GVariant* call(const char* method, GVariant* parameters, const GVariantType* reply, std::string* failure) {
    GError* error = nullptr;
    GVariant* result = g_dbus_connection_call_sync(connection, kBusName, kObjectPath, kInterface, method, parameters,
                                                   reply, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!result && failure) *failure = take_error(error);
    if (!result && !failure && error) g_error_free(error);
    return result;
  }

  bool service_reads_markup() {
    if (body_markup) return *body_markup;
    body_markup = false;
    if (GVariant* reply = call("GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"), nullptr)) {
      GVariantIter* iter = nullptr;
      const gchar* capability = nullptr;
      g_variant_get(reply, "(as)", &iter);
      while (g_variant_iter_next(iter, "&s", &capability)) {
        if (std::string_view(capability) == "body-markup") body_markup = true;
      }
      g_variant_iter_free(iter);
      g_variant_unref(reply);
    }
    return *body_markup;
  }

  void close_notification(uint32_t id) {
    if (GVariant* reply = call("CloseNotification", g_variant_new("(u)", id), nullptr, nullptr)) g_variant_unref(reply);
  }

  void perform(ShowNotification& show) {
    if (!connection) {
      report_problem("[notification] Failed: {}", connect_error);
      return;
    }
    const auto metadata = NotificationNavigationMetadata::from_notification_target(
        show.worktree_path, show.terminal_id, show.workspace_id, show.allow_option_actions,
        show.user_input ? &*show.user_input : nullptr);

    std::string text = show.subtitle;
    if (show.body) text += (text.empty() ? "" : "\n") + *show.body;
    if (service_reads_markup()) text = escape_notification_markup(text);

    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (metadata) {
      // A click on the notification itself navigates.
      g_variant_builder_add(&actions, "s", kDefaultAction.data());
      g_variant_builder_add(&actions, "s", "Open");
      for (const NotificationAction& action : notification_actions(metadata)) {
        g_variant_builder_add(&actions, "s", bus_text(action.identifier).c_str());
        g_variant_builder_add(&actions, "s", bus_text(action.title).c_str());
      }
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(show.time_sensitive ? 2 : 1));
    g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    const std::string thread_id = show.worktree_path ? *show.worktree_path : show.workspace_id ? *show.workspace_id : "quorvex";
    g_variant_builder_add(&hints, "{sv}", "x-quorvex-thread", g_variant_new_string(bus_text(thread_id).c_str()));

    uint32_t replaces = 0;
    auto previous = std::find_if(tracked.begin(), tracked.end(), [&](const Tracked& t) { return t.identifier == show.identifier; });
    if (previous != tracked.end()) replaces = previous->id;

    std::string failure;
    GVariant* reply = call("Notify",
                           g_variant_new("(susssasa{sv}i)", bus_text(options.app_name).c_str(), replaces, "",
                                         bus_text(show.title).c_str(), bus_text(text).c_str(), &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), &failure);
    if (!reply) {
      report_problem("[notification] Error: {}", failure);
      return;
    }
    uint32_t id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);

    std::erase_if(tracked, [&](const Tracked& t) { return t.identifier == show.identifier || t.id == id; });
    tracked.push_back(Tracked{show.identifier, id, metadata});
    while (tracked.size() > kMaxTrackedNotifications) {
      close_notification(tracked.front().id);
      tracked.pop_front();
    }
    play(show.sound);
  }

  void perform(RemoveNotification& remove) {
    if (!connection) return;
    auto it = std::find_if(tracked.begin(), tracked.end(), [&](const Tracked& t) { return t.identifier == remove.identifier; });
    if (it == tracked.end()) return;
    close_notification(it->id);
    tracked.erase(it);
  }

  void play(NotificationSound sound) {
    if (options.play_sound) {
      options.play_sound(sound);
    } else {
      player->play(sound);
    }
  }

  void drain() {
    for (;;) {
      NotificationOperation operation;
      {
        std::lock_guard lock(mutex);
        if (queue.empty()) return;
        operation = std::move(queue.front());
        queue.pop_front();
      }
      std::visit([this](auto& op) { perform(op); }, operation);
      {
        std::lock_guard lock(mutex);
        ++performed;
      }
      performed_cv.notify_all();
    }
  }

  static void on_action(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    uint32_t id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    auto it = std::find_if(self->tracked.begin(), self->tracked.end(), [&](const Tracked& t) { return t.id == id; });
    if (it == self->tracked.end() || !it->metadata) return;
    const NotificationNavigationMetadata& metadata = *it->metadata;
    report_problem("[notification] User clicked notification: worktree={}, terminal={}, workspace={}",
                   metadata.worktree_path, metadata.terminal_id, metadata.workspace_id.value_or("<none>"));
    std::shared_ptr<AgentStateManager> manager;
    {
      std::lock_guard lock(self->mutex);
      manager = self->manager.lock();
    }
    if (!manager) return;
    const std::string_view pressed = action == kDefaultAction ? std::string_view() : std::string_view(action);
    manager->set_pending_navigation(metadata.pending_navigation_for_action(pressed));
    if (auto sent = manager->state_change_sender().try_send(Tick{}); !sent) {
      report_problem("[notification] Failed to signal state change: {}", sent.error().message());
    }
  }

  static void on_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
    uint32_t id = 0;
    uint32_t reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    std::erase_if(self->tracked, [&](const Tracked& t) { return t.id == id; });
  }
};

NotificationPlatform::NotificationPlatform(NotificationPlatformOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  if (!impl_->options.play_sound) impl_->player = std::make_unique<SoundPlayer>();
  impl_->start();
}

NotificationPlatform::~NotificationPlatform() {
  g_main_context_invoke_full(
      impl_->context, G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      impl_->loop, nullptr);
  impl_->thread.join();
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

void NotificationPlatform::register_notification_delegate(const std::shared_ptr<AgentStateManager>& manager) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->delegate_registered) return;
  impl_->delegate_registered = true;
  impl_->manager = manager;
}

void NotificationPlatform::show_system_notification_with_subtitle(
    std::string_view title, std::string_view subtitle, std::optional<std::string_view> body, std::string_view identifier,
    std::optional<std::string_view> worktree_path, std::optional<std::string_view> terminal_id,
    std::optional<std::string_view> workspace_id, NotificationSound sound, bool allow_option_actions,
    const NotificationUserInputRequest* user_input, bool time_sensitive) {
  auto owned = [](std::optional<std::string_view> v) { return v ? std::optional<std::string>(*v) : std::nullopt; };
  ShowNotification show;
  show.title = std::string(title);
  show.subtitle = std::string(subtitle);
  show.identifier = std::string(identifier);
  show.body = owned(body);
  show.worktree_path = owned(worktree_path);
  show.terminal_id = owned(terminal_id);
  show.workspace_id = owned(workspace_id);
  if (user_input) show.user_input = *user_input;
  show.allow_option_actions = allow_option_actions;
  show.time_sensitive = time_sensitive;
  show.sound = sound;
  enqueue_notification_operation(std::move(show));
}

void NotificationPlatform::enqueue_notification_operation(NotificationOperation operation) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(operation));
    ++impl_->enqueued;
  }
  g_main_context_invoke_full(
      impl_->context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        static_cast<Impl*>(data)->drain();
        return G_SOURCE_REMOVE;
      },
      impl_.get(), nullptr);
}

void NotificationPlatform::flush() {
  std::unique_lock lock(impl_->mutex);
  const uint64_t target = impl_->enqueued;
  impl_->performed_cv.wait(lock, [&] { return impl_->performed >= target; });
}

bool NotificationPlatform::request_notification_permissions() {
  return impl_->on_thread([impl = impl_.get()]() -> bool {
    if (!impl->connection) {
      report_problem("[notification] No desktop notification service: {}", impl->connect_error);
      return false;
    }
    std::string failure;
    GVariant* reply = impl->call("GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"), &failure);
    if (!reply) {
      report_problem("[notification] No desktop notification service: {}", failure);
      return false;
    }
    g_variant_unref(reply);
    impl->service_reads_markup();
    return true;
  });
}

void NotificationPlatform::open_notification_settings() {
  const char* path = std::getenv("PATH");
  for (auto [program, argument] : {std::pair{"gnome-control-center", "notifications"},
                                   std::pair{"systemsettings", "kcm_notifications"}}) {
    auto found = util::process::find_program(program, path ? path : "");
    if (!found) continue;
    util::process::Command command(found->string(), {argument});
    command.stdout_mode = util::process::Stdio::Null;
    command.stderr_mode = util::process::Stdio::Null;
    auto child = util::process::spawn(command);
    if (!child) {
      report_problem("[notification] Failed to open notification settings: {}", child.error());
      return;
    }
    // The settings window lives as long as the user keeps it; its waiter
    // reaps it then.
    std::thread([child = std::move(*child)]() mutable { (void)child.wait(); }).detach();
    return;
  }
  report_problem("[notification] Failed to open notification settings: no settings program found");
}

void NotificationPlatform::preview_notification_sound(NotificationSound sound) { impl_->play(sound); }

}  // namespace qz_agent
