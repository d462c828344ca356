// The portal's open and save panels against a stand-in portal on a private
// session bus: it answers each request with a Response signal on the
// request's own object, as the desktop portal does.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/linux/system_services.h"
#include "util/fs.h"
#include "util/process.h"
#include "util/testing/temp_dir.h"

namespace duve::linux_platform {
namespace {

constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SaveFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  </interface></node>)";

// What the stand-in answers, and what it was asked.
struct Script {
  uint32_t code = 0;
  std::vector<std::string> uris;
  std::string method;
  bool multiple = false;
  bool directory = false;
  std::string current_name;
};

void handle_call(GDBusConnection* connection, const char* sender, const char*, const char*, const char* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* script = static_cast<Script*>(data);
  script->method = method;
  const char* parent;
  const char* title;
  GVariant* options;
  g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
  const char* token = "t";
  g_variant_lookup(options, "handle_token", "&s", &token);
  gboolean flag = FALSE;
  if (g_variant_lookup(options, "multiple", "b", &flag)) script->multiple = flag;
  if (g_variant_lookup(options, "directory", "b", &flag)) script->directory = flag;
  const char* name = nullptr;
  if (g_variant_lookup(options, "current_name", "&s", &name)) script->current_name = name;
  std::string unique = sender + 1;
  for (char& c : unique) {
    if (c == '.') c = '_';
  }
  std::string path = std::string("/org/freedesktop/portal/desktop/request/") + unique + "/" + token;
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  std::vector<const char*> uris;
  for (const auto& uri : script->uris) uris.push_back(uri.c_str());
  g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris.data(), static_cast<gssize>(uris.size())));
  g_dbus_connection_emit_signal(connection, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(ua{sv})", script->code, &results), nullptr);
  g_variant_unref(options);
}

class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string config = fmt::format(
        "<busconfig><type>session</type><listen>unix:path={}/bus</listen>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>",
        dir.path().string());
    ASSERT_TRUE(util::fs::write_atomic(dir.path() / "bus.conf", config));
    util::process::Command bus("dbus-daemon", {"--config-file=" + (dir.path() / "bus.conf").string(), "--nofork",
                                               "--nopidfile", "--print-address=1"});
    bus.stdout_mode = util::process::Stdio::Pipe;
    bus.stderr_mode = util::process::Stdio::Null;
    auto child = util::process::spawn(bus);
    if (!child) GTEST_SKIP() << "dbus-daemon is not available";
    int out = child->take_stdout();
    std::string address;
    for (;;) {
      pollfd p{out, POLLIN, 0};
      char c;
      if (::poll(&p, 1, 10'000) <= 0 || ::read(out, &c, 1) != 1 || c == '\n') break;
      address.push_back(c);
    }
    ::close(out);
    bus_.emplace(std::move(*child));
    ASSERT_FALSE(address.empty());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    serve(address);
  }

  void TearDown() override {
    if (loop_) g_main_loop_quit(loop_);
    if (server_.joinable()) server_.join();
  }

  // The stand-in portal, on a thread and main context of its own.
  void serve(const std::string& address) {
    std::atomic<bool> ready{false};
    server_ = std::thread([this, address, &ready] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      g_dbus_connection_set_exit_on_close(connection, FALSE);
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
      static const GDBusInterfaceVTable vtable{handle_call, nullptr, nullptr, {}};
      g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable,
                                        &script, nullptr, nullptr);
      GVariant* owned = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
          nullptr, nullptr);
      if (owned) g_variant_unref(owned);
      loop_ = g_main_loop_new(context, FALSE);
      ready = true;
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      g_dbus_node_info_unref(info);
      g_object_unref(connection);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  util::testing::TempDir dir;
  Script script;
  std::optional<util::process::Child> bus_;
  std::thread server_;
  GMainLoop* loop_ = nullptr;
};

TEST_F(PortalTest, OpenFilesAnswersTheChosenPaths) {
  script.uris = {"file:///home/ann/a.txt", "file:///home/ann/b%20c.txt", "https://not.a/file"};
  auto answer = portal_open_files({.files = true, .directories = false, .multiple = true, .prompt = std::nullopt});
  ASSERT_TRUE(answer) << answer.error().to_string();
  ASSERT_TRUE(*answer);
  EXPECT_EQ(**answer, (std::vector<std::filesystem::path>{"/home/ann/a.txt", "/home/ann/b c.txt"}));
  EXPECT_EQ(script.method, "OpenFile");
  EXPECT_TRUE(script.multiple);
  EXPECT_FALSE(script.directory);
}

TEST_F(PortalTest, CancelIsNoSelectionAndEmptyIsAnEmptyList) {
  script.code = 1;
  auto cancelled = portal_open_files({.files = false, .directories = true});
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(*cancelled, std::nullopt);
  EXPECT_TRUE(script.directory);
  script.code = 0;
  auto empty = portal_open_files({});
  ASSERT_TRUE(empty && *empty);
  EXPECT_TRUE((*empty)->empty());
}

TEST_F(PortalTest, SaveFileSuggestsTheNameAndAnswersThePath) {
  script.uris = {"file:///tmp/report.md"};
  auto answer = portal_save_file("/tmp", std::string("report.md"));
  ASSERT_TRUE(answer) << answer.error().to_string();
  EXPECT_EQ(*answer, std::filesystem::path("/tmp/report.md"));
  EXPECT_EQ(script.method, "SaveFile");
  EXPECT_EQ(script.current_name, "report.md");
}

TEST(PortalMissingTest, NoBusIsAnError) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qz-test-bus", 1);
  EXPECT_FALSE(portal_open_files({}));
}

}  // namespace
}  // namespace duve::linux_platform
