#pragma once
// A stand-in desktop portal for tests: a private session bus, and a thread
// that owns "org.freedesktop.portal.Desktop" on it and serves one interface
// at the portal's object path.
//
//   class MyPortalTest : public PortalFixture {};
//   TEST_F(MyPortalTest, ...) { serve(kInterfaceXml, handle_call, &state); ... }
//
// The bus becomes the session bus (DBUS_SESSION_BUS_ADDRESS) of the test.

#include <fmt/format.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "read_line.h"
#include "util/fs.h"
#include "util/process.h"
#include "util/testing/temp_dir.h"

namespace duve::linux_platform::testing {

// A dbus-daemon of the test's own, stopped when the object goes.
class PortalBus {
 public:
  // Listens on a socket in `dir`; an error when dbus-daemon cannot run (a
  // failure too when the configuration cannot be written). The address is
  // empty when the daemon did not report one.
  static std::expected<PortalBus, std::string> start(const std::filesystem::path& dir) {
    std::string config = fmt::format(
        "<busconfig><type>session</type><listen>unix:path={}/bus</listen>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>",
        dir.string());
    if (auto written = util::fs::write_atomic(dir / "bus.conf", config); !written) {
      ADD_FAILURE() << written.error().to_string();
      return std::unexpected("failed to write the bus configuration");
    }
    util::process::Command bus("dbus-daemon", {"--config-file=" + (dir / "bus.conf").string(), "--nofork",
                                               "--nopidfile", "--print-address=1"});
    bus.stdout_mode = util::process::Stdio::Pipe;
    bus.stderr_mode = util::process::Stdio::Null;
    auto child = util::process::spawn(bus);
    if (!child) return std::unexpected("dbus-daemon is not available");
    std::string address = read_first_line(child->take_stdout());
    if (!address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return PortalBus(std::move(*child), std::move(address));
  }

  const std::string& address() const { return address_; }

 private:
  PortalBus(util::process::Child child, std::string address) : child_(std::move(child)), address_(std::move(address)) {}

  util::process::Child child_;
  std::string address_;
};

// Serves the first interface of `xml` on a thread and main context of its
// own, `handler` getting `data` with each call; ready once constructed,
// stopped when dropped.
class StandInPortal {
 public:
  StandInPortal(const std::string& address, const char* xml, GDBusInterfaceMethodCallFunc handler, void* data) {
    std::atomic<bool> ready{false};
    thread_ = std::thread([this, &address, xml, handler, data, &ready] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      connection_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      g_dbus_connection_set_exit_on_close(connection_, FALSE);
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
      const GDBusInterfaceVTable vtable{handler, nullptr, nullptr, {}};
      g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable,
                                        data, nullptr, nullptr);
      GVariant* owned = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
          nullptr, nullptr);
      if (owned) g_variant_unref(owned);
      loop_ = g_main_loop_new(context, FALSE);
      ready = true;
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      g_dbus_node_info_unref(info);
      g_object_unref(connection_);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~StandInPortal() {
    g_main_loop_quit(loop_);
    thread_.join();
  }

  StandInPortal(const StandInPortal&) = delete;
  StandInPortal& operator=(const StandInPortal&) = delete;

  // The portal's own connection, for emitting its signals.
  GDBusConnection* connection() const { return connection_; }

 private:
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
};

// A fixture with a private bus per test, on which `serve` puts the stand-in
// portal. Skips when dbus-daemon cannot run.
class PortalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bus = PortalBus::start(dir.path());
    if (!bus) GTEST_SKIP() << bus.error();
    bus_.emplace(std::move(*bus));
    ASSERT_FALSE(bus_->address().empty());
  }
  // The portal goes before the state its handler was given.
  void TearDown() override { portal_.reset(); }

  void serve(const char* xml, GDBusInterfaceMethodCallFunc handler, void* data) {
    portal_.emplace(bus_->address(), xml, handler, data);
  }

  util::testing::TempDir dir;
  std::optional<PortalBus> bus_;
  std::optional<StandInPortal> portal_;
};

}  // namespace duve::linux_platform::testing
