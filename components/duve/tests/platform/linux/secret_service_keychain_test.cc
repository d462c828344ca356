#include "platform/linux/secret_service_keychain.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "util/fs.h"
#include "util/process.h"
#include "util/testing/temp_dir.h"

namespace duve::linux_platform {
namespace {

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Reads one line from a child's output within ten seconds.
std::string read_line(int fd) {
  std::string line;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10'000) <= 0) break;
    char c;
    if (::read(fd, &c, 1) != 1 || c == '\n') break;
    line.push_back(c);
  }
  return line;
}

// A private session bus without service activation, and a keyring daemon on
// it whose login keyring lives in a temporary home.
class PrivateKeyring {
 public:
  static std::expected<std::unique_ptr<PrivateKeyring>, std::string> start() {
    auto keyring = std::unique_ptr<PrivateKeyring>(new PrivateKeyring());
    util::testing::TempDir& dir = keyring->dir_;
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    std::string config = fmt::format(
        "<busconfig><type>session</type><listen>unix:path={}/bus</listen>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>",
        dir.path().string());
    if (!util::fs::write_atomic(dir / "bus.conf", config)) return std::unexpected("cannot write the bus config");

    util::process::Command bus("dbus-daemon", {"--config-file=" + (dir / "bus.conf").string(), "--nofork",
                                               "--nopidfile", "--print-address=1"});
    bus.stdout_mode = util::process::Stdio::Pipe;
    bus.stderr_mode = util::process::Stdio::Null;
    auto bus_child = util::process::spawn(bus);
    if (!bus_child) return std::unexpected("dbus-daemon is not available: " + bus_child.error().to_string());
    int bus_out = bus_child->take_stdout();
    std::string address = read_line(bus_out);
    ::close(bus_out);
    keyring->bus_.emplace(std::move(*bus_child));
    if (address.empty()) return std::unexpected("dbus-daemon did not report its address");

    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);

    util::process::Command daemon("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    daemon.stdin_mode = util::process::Stdio::Pipe;
    daemon.stdout_mode = util::process::Stdio::Null;
    daemon.stderr_mode = util::process::Stdio::Null;
    auto daemon_child = util::process::spawn(daemon);
    if (!daemon_child) {
      return std::unexpected("gnome-keyring-daemon is not available: " + daemon_child.error().to_string());
    }
    int password = daemon_child->take_stdin();
    [[maybe_unused]] ssize_t written = ::write(password, "login-password", 14);
    ::close(password);
    keyring->daemon_.emplace(std::move(*daemon_child));

    // The bus closing when the test ends must not end the test program.
    GError* error = nullptr;
    keyring->connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!keyring->connection_) {
      std::string message = error->message;
      g_error_free(error);
      return std::unexpected("cannot reach the private bus: " + message);
    }
    g_dbus_connection_set_exit_on_close(keyring->connection_, FALSE);
    if (!keyring->wait_for_name("org.freedesktop.secrets")) {
      return std::unexpected("the keyring daemon did not come up on the private bus");
    }
    return keyring;
  }

  ~PrivateKeyring() {
    secret_service_disconnect();
    if (connection_) g_object_unref(connection_);
  }

 private:
  PrivateKeyring() = default;

  bool wait_for_name(const char* name) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
          g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
      gboolean owned = FALSE;
      if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
      }
      if (owned) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  util::testing::TempDir dir_;
  std::optional<util::process::Child> bus_;
  std::optional<util::process::Child> daemon_;
  GDBusConnection* connection_ = nullptr;
};

TEST(SecretServiceKeychain, StoresReadsUpdatesAndDeletesCredentialsInTheKeyring) {
  auto keyring = PrivateKeyring::start();
  if (!keyring) GTEST_SKIP() << keyring.error();
  SecretServiceKeychain keychain;

  auto missing = keychain.read("https://a.dev");
  ASSERT_TRUE(missing.has_value()) << missing.error().to_string();
  EXPECT_EQ(*missing, std::nullopt);

  std::string binary("p\0\xffw", 4);
  ASSERT_TRUE(keychain.write("https://a.dev", "ann", bytes(binary)).has_value());
  auto found = keychain.read("https://a.dev");
  ASSERT_TRUE(found.has_value()) << found.error().to_string();
  EXPECT_EQ(*found, (Credentials{"ann", bytes(binary)}));
  EXPECT_EQ(*keychain.read("https://a.dev/"), std::nullopt);

  // A second write replaces account and password of the same item.
  auto updated = keychain.write("https://a.dev", "bob", bytes("two"));
  ASSERT_TRUE(updated.has_value()) << updated.error().to_string();
  EXPECT_EQ(**keychain.read("https://a.dev"), (Credentials{"bob", bytes("two")}));

  ASSERT_TRUE(keychain.remove("https://a.dev").has_value());
  EXPECT_EQ(*keychain.read("https://a.dev"), std::nullopt);
  auto again = keychain.remove("https://a.dev");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().to_string(), "delete password failed: -25300");
}

TEST(SecretServiceKeychain, AnUnreachableServiceFailsEveryOperationByName) {
  // Runs in a child process: the bus address is read once per process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qz-test-bus", 1);
        SecretServiceKeychain keychain;
        auto read = keychain.read("https://a.dev");
        auto write = keychain.write("https://a.dev", "ann", bytes("secret-password"));
        auto remove = keychain.remove("https://a.dev");
        bool ok = !read && read.error().to_string().starts_with("reading password failed: ") && !write &&
                  write.error().to_string().starts_with("updating password failed: ") && !remove &&
                  remove.error().to_string().starts_with("delete password failed: ") &&
                  write.error().to_string().find("secret-password") == std::string::npos;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace duve::linux_platform
