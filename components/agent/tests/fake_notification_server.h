#pragma once
// A private session bus (dbus-daemon) and a notification service on it that
// records what it is asked and can report clicks and closes.

#include <gio/gio.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "util/process.h"

namespace qz_agent::testing {

class PrivateBus {
 public:
  PrivateBus() {
    util::process::Command command("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    command.stdout_mode = util::process::Stdio::Pipe;
    command.stderr_mode = util::process::Stdio::Null;
    auto child = util::process::spawn(command);
    if (!child) return;
    int fd = child->take_stdout();
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') address_ += c;
    ::close(fd);
    daemon_.emplace(std::move(*child));
  }
  const std::string& address() const { return address_; }

 private:
  std::optional<util::process::Child> daemon_;
  std::string address_;
};

struct ReceivedNotification {
  std::string app_name;
  uint32_t replaces_id = 0;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;
  std::map<std::string, std::string> hints;  // printed values
  uint32_t id = 0;
};

class FakeNotificationServer {
 public:
  FakeNotificationServer(const std::string& address, bool body_markup) : body_markup_(body_markup) {
    std::promise<bool> ready;
    thread_ = std::thread([&] {
      g_main_context_push_thread_default(context_);
      ready.set_value(start(address));
      g_main_loop_run(loop_);
      if (connection_) {
        g_dbus_connection_unregister_object(connection_, registration_);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
      }
      while (g_main_context_iteration(context_, FALSE)) {
      }
      g_main_context_pop_thread_default(context_);
    });
    ok_ = ready.get_future().get();
  }
  ~FakeNotificationServer() {
    g_main_context_invoke(
        context_, [](gpointer loop) -> gboolean { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
        loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  bool ok() const { return ok_; }

  std::vector<ReceivedNotification> notifications() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<uint32_t> closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  void emit(const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", signal, parameters, nullptr);
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  }
  void click(uint32_t id, const char* action) { emit("ActionInvoked", g_variant_new("(us)", id, action)); }
  void close_by_user(uint32_t id) { emit("NotificationClosed", g_variant_new("(uu)", id, 2u)); }

 private:
  bool start(const std::string& address) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection_) return false;
    static const char* kXml =
        "<node><interface name='org.freedesktop.Notifications'>"
        "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
        "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
        "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
        "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
        "</interface></node>";
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeNotificationServer::on_call, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                      info->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(info);
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return false;
    g_variant_unref(reply);
    return registration_ != 0;
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeNotificationServer*>(data);
    std::string_view name = method;
    if (name == "Notify") {
      ReceivedNotification n;
      const gchar *app, *icon, *summary, *body;
      GVariantIter *actions, *hints;
      gint32 timeout;
      g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &n.replaces_id, &icon, &summary, &body, &actions, &hints,
                    &timeout);
      n.app_name = app;
      n.summary = summary;
      n.body = body;
      const gchar* action;
      while (g_variant_iter_next(actions, "&s", &action)) n.actions.emplace_back(action);
      const gchar* key;
      GVariant* value;
      while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
        gchar* printed = g_variant_print(value, FALSE);
        n.hints[key] = printed;
        g_free(printed);
        g_variant_unref(value);
      }
      g_variant_iter_free(actions);
      g_variant_iter_free(hints);
      {
        std::lock_guard lock(self->mutex_);
        n.id = n.replaces_id != 0 ? n.replaces_id : ++self->next_id_;
        self->received_.push_back(n);
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", n.id));
    } else if (name == "CloseNotification") {
      uint32_t id = 0;
      g_variant_get(parameters, "(u)", &id);
      {
        std::lock_guard lock(self->mutex_);
        self->closed_.push_back(id);
      }
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "GetCapabilities") {
      GVariantBuilder caps;
      g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
      g_variant_builder_add(&caps, "s", "actions");
      g_variant_builder_add(&caps, "s", "body");
      if (self->body_markup_) g_variant_builder_add(&caps, "s", "body-markup");
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &caps));
    } else {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "test", "1", "1.2"));
    }
  }

  bool body_markup_;
  bool ok_ = false;
  GMainContext* context_ = g_main_context_new();
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<ReceivedNotification> received_;
  std::vector<uint32_t> closed_;
  uint32_t next_id_ = 0;
};

}  // namespace qz_agent::testing
