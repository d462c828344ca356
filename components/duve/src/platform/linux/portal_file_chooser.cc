// The open and save panels of the desktop portal. A request is a method call
// that answers at once with a request object; the user's answer arrives
// later as that object's Response signal, so the signal is subscribed before
// the call (on a connection and main context of the calling thread's own)
// and the thread waits in that context until it comes.

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/linux/system_services.h"
#include "util/log.h"

namespace duve::linux_platform {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";

struct Response {
  bool done = false;
  uint32_t code = 2;
  std::vector<std::string> uris;
};

std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                 gpointer data) {
  auto* response = static_cast<Response*>(data);
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response->code, &results);
  const char** uris = nullptr;
  if (results && g_variant_lookup(results, "uris", "^a&s", &uris)) {
    for (const char** uri = uris; *uri; ++uri) response->uris.emplace_back(*uri);
    g_free(uris);
  }
  if (results) g_variant_unref(results);
  response->done = true;
}

// Calls `method` of the file chooser and waits for the user's answer.
util::Result<Response> request(const char* method, const std::string& title, GVariantBuilder* options) {
  static std::atomic<uint64_t> counter{0};
  std::string token = fmt::format("duve{}_{}", ::getpid(), counter.fetch_add(1));
  g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));

  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  struct Cleanup {
    GMainContext* context;
    GDBusConnection* connection = nullptr;
    guint subscription = 0;
    ~Cleanup() {
      if (connection) {
        if (subscription) g_dbus_connection_signal_unsubscribe(connection, subscription);
        g_object_unref(connection);
      }
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    }
  } cleanup{context};

  GError* error = nullptr;
  char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) {
    g_variant_builder_clear(options);
    return util::fail(fmt::format("no session bus: {}", take_error(error)));
  }
  cleanup.connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!cleanup.connection) {
    g_variant_builder_clear(options);
    return util::fail(fmt::format("cannot reach the session bus: {}", take_error(error)));
  }

  // The request object's path is known before the call: the sender's unique
  // name without ':' and with '.' as '_', then the token.
  std::string sender = g_dbus_connection_get_unique_name(cleanup.connection);
  sender.erase(0, 1);
  std::replace(sender.begin(), sender.end(), '.', '_');
  std::string request_path = fmt::format("{}/request/{}/{}", kPortalPath, sender, token);
  Response response;
  cleanup.subscription = g_dbus_connection_signal_subscribe(
      cleanup.connection, nullptr, "org.freedesktop.portal.Request", "Response", request_path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NO_MATCH_RULE, on_response, &response, nullptr);
  // The request path holds our unique name and token, so it alone names
  // the answer. NO_MATCH_RULE subscribes locally; the bus is asked here,
  // before the call, so the answer cannot come first.
  std::string rule =
      fmt::format("type='signal',interface='org.freedesktop.portal.Request',member='Response',path='{}'", request_path);
  GVariant* added = g_dbus_connection_call_sync(cleanup.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "AddMatch", g_variant_new("(s)", rule.c_str()),
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!added) {
    g_variant_builder_clear(options);
    return util::fail(fmt::format("cannot listen for the portal's answer: {}", take_error(error)));
  }
  g_variant_unref(added);

  GVariant* reply = g_dbus_connection_call_sync(cleanup.connection, kPortal, kPortalPath, kFileChooser, method,
                                                g_variant_new("(ssa{sv})", "", title.c_str(), options),
                                                G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (!reply) return util::fail(fmt::format("the desktop portal did not answer: {}", take_error(error)));
  g_variant_unref(reply);
  while (!response.done) g_main_context_iteration(context, TRUE);
  return response;
}

std::vector<std::filesystem::path> paths_of(const std::vector<std::string>& uris) {
  std::vector<std::filesystem::path> paths;
  for (const auto& uri : uris) {
    if (auto path = path_from_file_url(uri)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace

util::Result<std::optional<std::vector<std::filesystem::path>>> portal_open_files(const PathPromptOptions& options) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "multiple", g_variant_new_boolean(options.multiple));
  // The portal picks files or folders, not both: folders only when files
  // are not wanted.
  g_variant_builder_add(&builder, "{sv}", "directory", g_variant_new_boolean(options.directories && !options.files));
  if (options.prompt) {
    g_variant_builder_add(&builder, "{sv}", "accept_label", g_variant_new_string(options.prompt->str().c_str()));
  }
  std::string title = options.directories && !options.files ? "Open Folder" : "Open";
  Response response = QZ_TRY(request("OpenFile", title, &builder));
  if (response.code != 0) return std::nullopt;
  return paths_of(response.uris);
}

util::Result<std::optional<std::filesystem::path>> portal_save_file(const std::filesystem::path& directory,
                                                                     const std::optional<std::string>& name) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  std::string folder = directory.string();
  g_variant_builder_add(&builder, "{sv}", "current_folder", g_variant_new_bytestring(folder.c_str()));
  if (name) g_variant_builder_add(&builder, "{sv}", "current_name", g_variant_new_string(name->c_str()));
  Response response = QZ_TRY(request("SaveFile", "Save", &builder));
  if (response.code != 0) return std::nullopt;
  auto paths = paths_of(response.uris);
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

}  // namespace duve::linux_platform
