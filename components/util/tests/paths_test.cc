#include "util/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "util/testing/temp_dir.h"
#include "util/fs.h"

namespace util::paths {
namespace {
namespace stdfs = std::filesystem;

// The home directory is read once per process, so the whole test binary
// runs with a temporary one.
class TemporaryHome : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<util::testing::TempDir>();
    setenv("HOME", home_->path().c_str(), 1);
  }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<util::testing::TempDir> home_;
};
[[maybe_unused]] auto* const kHome = ::testing::AddGlobalTestEnvironment(new TemporaryHome);

class AgentEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("PI_CODING_AGENT_DIR");
    unsetenv("PI_CONFIG_DIR");
  }
  void TearDown() override { SetUp(); }
};

TEST(ExpandTilde, Cases) {
  const stdfs::path home = home_dir();
  EXPECT_EQ(expand_tilde_path("~"), home);
  EXPECT_EQ(expand_tilde_path("~/x/y"), home / "x/y");
  EXPECT_EQ(expand_tilde_path("a/~/b"), "a/~/b");
  EXPECT_EQ(expand_tilde_path("~user/x"), "~user/x");
  EXPECT_EQ(expand_tilde_path("~\\x"), "~\\x");
  EXPECT_EQ(expand_tilde_path(""), "");
  EXPECT_EQ(expand_tilde_path("~/\xff"), "~/\xff");
}

TEST_F(AgentEnv, ConfigurationDirectories) {
  const stdfs::path home = home_dir();
  EXPECT_EQ(pi_coding_agent_dir(), home / ".pi/agent");
  EXPECT_EQ(omp_coding_agent_dir(), home / ".omp/agent");
  EXPECT_EQ(pi_sessions_dir(), home / ".pi/agent/sessions");

  setenv("PI_CONFIG_DIR", "cfg", 1);
  EXPECT_EQ(omp_coding_agent_dir(), home / "cfg/agent");
  setenv("PI_CONFIG_DIR", "/etc/omp", 1);
  EXPECT_EQ(omp_coding_agent_dir(), "/etc/omp/agent");

  setenv("PI_CODING_AGENT_DIR", "~/custom", 1);
  EXPECT_EQ(pi_coding_agent_dir(), home / "custom");
  EXPECT_EQ(omp_coding_agent_dir(), home / "custom");
  EXPECT_EQ(omp_sessions_dir(), home / "custom/sessions");
}

TEST(SessionComponent, Pi) {
  EXPECT_EQ(pi_cwd_session_component("/Users/me/code/app"), "--Users-me-code-app--");
  EXPECT_EQ(pi_cwd_session_component("/"), "----");
  EXPECT_EQ(pi_cwd_session_component("C:\\Users\\me\\x"), "--C--Users-me-x--");
  EXPECT_EQ(pi_cwd_session_component("/srv/app/"), "--srv-app--");
}

TEST(SessionComponent, OhMyPi) {
  const stdfs::path home = home_dir();
  stdfs::create_directories(home / "code/app");
  EXPECT_EQ(omp_cwd_session_component(home), "-");
  EXPECT_EQ(omp_cwd_session_component(home / "code/app"), "-code-app");
  // A sibling whose name merely starts with the home's is not inside it (the
  // test home lives in the temporary folder, so the sibling is named from there).
  EXPECT_EQ(omp_cwd_session_component(home.string() + "2/x"), "-tmp-" + home.filename().string() + "2-x");
  EXPECT_EQ(omp_cwd_session_component("/srv/app"), "--srv-app--");
  EXPECT_EQ(omp_cwd_session_component(stdfs::temp_directory_path()), "-tmp");
  util::testing::TempDir other;
  EXPECT_EQ(omp_cwd_session_component(other.path()), "-tmp-" + other.path().filename().string());
}

TEST_F(AgentEnv, DefaultSessionFolders) {
  const stdfs::path home = home_dir();
  EXPECT_EQ(pi_default_session_dir("/srv/app"), home / ".pi/agent/sessions/--srv-app--");
  stdfs::create_directories(home / "code/app");
  EXPECT_EQ(omp_default_session_dir(home / "code/app"), home / ".omp/agent/sessions/-code-app");
  EXPECT_EQ(omp_session_storage_dir(home / "code/app"), omp_default_session_dir(home / "code/app"));
}

TEST_F(AgentEnv, PiSessionStorageFollowsItsSettings) {
  util::testing::TempDir config;
  setenv("PI_CODING_AGENT_DIR", config.path().c_str(), 1);
  const stdfs::path cwd = "/work/app";
  const stdfs::path fallback = config.path() / "sessions" / "--work-app--";
  EXPECT_EQ(pi_session_storage_dir(cwd), fallback);

  struct Case {
    std::string_view settings;
    stdfs::path expected;
  };
  const Case cases[] = {
      {R"({"sessionDir": "   "})", fallback},
      {R"({"sessionDir": 3})", fallback},
      {R"({"other": "x"})", fallback},
      {R"(["sessionDir"])", fallback},
      {R"({"sessionDir": )", fallback},
      {R"({"sessionDir": " sess "})", cwd / "sess"},
      {R"({"sessionDir": "~/pi-sessions"})", home_dir() / "pi-sessions"},
      {R"({"sessionDir": "/abs/sessions"})", "/abs/sessions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    ASSERT_TRUE(fs::write_atomic(config.path() / "settings.json", c.settings));
    EXPECT_EQ(pi_session_storage_dir(cwd), c.expected);
  }
}

}  // namespace
}  // namespace util::paths
