#include "platform/linux/portal_appearance.h"

#include <sys/stat.h>

#include <cstdlib>

#include "util/log.h"

namespace duve::linux_platform {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// A portal that is started on demand answers well within this.
constexpr int kReadTimeoutMs = 1000;

std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

// The portal's answer to `method` ("ReadOne", or the older "Read") for the
// colour scheme: the (v) tuple.
GVariant* call_read(GDBusConnection* connection, const char* method, GError** error) {
  return g_dbus_connection_call_sync(connection, kPortal, kPortalPath, kSettings, method,
                                     g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                                     G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, nullptr, error);
}

// The session bus's address; none when there is no running bus (never
// starting one: a missing bus only means the default appearance).
std::optional<std::string> session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::nullopt;
  std::string socket = std::string(runtime) + "/bus";
  struct stat info{};
  if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  return "unix:path=" + socket;
}

}  // namespace

WindowAppearance appearance_from_color_scheme(std::optional<uint32_t> value) {
  return value == 1u ? WindowAppearance::Dark : WindowAppearance::Light;
}

std::optional<uint32_t> color_scheme_from_variant(GVariant* value) {
  if (!value) return std::nullopt;
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  std::optional<uint32_t> scheme;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(inner);
  g_variant_unref(inner);
  return scheme;
}

PortalAppearanceWatcher::PortalAppearanceWatcher(OnChange on_change) : on_change_(std::move(on_change)) {}

util::Result<std::unique_ptr<PortalAppearanceWatcher>> PortalAppearanceWatcher::connect(OnChange on_change) {
  std::unique_ptr<PortalAppearanceWatcher> watcher(new PortalAppearanceWatcher(std::move(on_change)));
  QZ_TRY(watcher->start());
  return watcher;
}

util::Result<void> PortalAppearanceWatcher::start() {
  // Signals are delivered in the context that was the thread default when
  // subscribing: the watcher's own, which its thread then runs.
  context_ = g_main_context_new();
  g_main_context_push_thread_default(context_);
  struct Pop {
    GMainContext* context;
    ~Pop() { g_main_context_pop_thread_default(context); }
  } pop{context_};

  std::optional<std::string> address = session_bus_address();
  if (!address) return util::fail("no session bus");
  GError* error = nullptr;
  connection_ = g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection_) return util::fail(fmt::format("cannot reach the session bus: {}", take_error(error)));
  g_dbus_connection_set_exit_on_close(connection_, FALSE);

  // Subscribed before reading, so a change in between is not missed.
  subscription_ = g_dbus_connection_signal_subscribe(connection_, nullptr, kSettings, "SettingChanged", kPortalPath,
                                                     kNamespace, G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
  GVariant* reply = call_read(connection_, "ReadOne", &error);
  if (!reply && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
    g_clear_error(&error);
    reply = call_read(connection_, "Read", &error);
  }
  if (!reply) return util::fail(fmt::format("the desktop portal did not answer: {}", take_error(error)));
  GVariant* value = g_variant_get_child_value(reply, 0);
  initial_ = appearance_from_color_scheme(color_scheme_from_variant(value));
  g_variant_unref(value);
  g_variant_unref(reply);

  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    while (!stopping_) g_main_context_iteration(context_, TRUE);
    g_main_context_pop_thread_default(context_);
  });
  return {};
}

PortalAppearanceWatcher::~PortalAppearanceWatcher() {
  if (thread_.joinable()) {
    // The wake-up stays pending until the loop next looks, so a stop that
    // comes before the thread first waits is not lost.
    stopping_ = true;
    g_main_context_wakeup(context_);
    thread_.join();
  }
  if (connection_) {
    if (subscription_) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    g_object_unref(connection_);
  }
  if (context_) {
    // Lets the connection's last dispatches in this context finish.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
  }
}

void PortalAppearanceWatcher::on_signal(GDBusConnection*, const char*, const char*, const char*, const char*,
                                        GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  if (std::string_view(space) == kNamespace && std::string_view(key) == kKey) {
    static_cast<PortalAppearanceWatcher*>(self)->on_change_(appearance_from_color_scheme(color_scheme_from_variant(value)));
  }
  g_variant_unref(value);
}

}  // namespace duve::linux_platform
