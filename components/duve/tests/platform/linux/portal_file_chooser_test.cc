// The portal's open and save panels against a stand-in portal on a private
// session bus: it answers each request with a Response signal on the
// request's own object, as the desktop portal does.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/linux/system_services.h"
#include "portal_bus.h"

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

class PortalTest : public testing::PortalFixture {
 protected:
  void SetUp() override {
    PortalFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    serve(kInterface, handle_call, &script);
  }

  Script script;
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
