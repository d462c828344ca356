// The pseudo-terminal layer against real children.

#include "qz_terminal_core/pty.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "util/testing/temp_dir.h"

namespace qz_terminal_core {
namespace {

using namespace std::chrono_literals;

// Reads the master until `done` is satisfied or the child has exited and its
// output is drained (or time runs out).
std::string read_until(Pty& pty, const std::function<bool(const std::string&)>& done,
                       std::chrono::milliseconds limit = 5000ms) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done && done(out)) break;
    pollfd p{pty.master(), POLLIN, 0};
    int rc = ::poll(&p, 1, 50);
    if (rc > 0) {
      char buf[4096];
      ssize_t n = ::read(pty.master(), buf, sizeof(buf));
      if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EIO) break;  // every slave descriptor closed
    }
  }
  return out;
}

PtyOptions sh(std::string script) {
  PtyOptions options;
  options.size = {.lines = 24, .columns = 80, .cell_width = 8, .cell_height = 16};
  options.shell = Shell::with_arguments("/bin/sh", {"-c", std::move(script)});
  return options;
}

TEST(Pty, ChildHasControllingTerminalCleanSignalsAndEnvironment) {
  // The shell reads its own status with builtins, while it is not waiting
  // for a child (a waiting shell blocks signals for a moment).
  auto options = sh(
      "tty; stty size; while read -r l; do case \"$l\" in Sig*) echo \"$l\";; esac; done </proc/self/status; "
      "env; exit 3");
  options.env = {{"QZ_EXTRA", "yes"}, {"USER", "override"}};
  options.window_id = 42;
  ::setenv("XDG_ACTIVATION_TOKEN", "secret", 1);
  // A blocked SIGWINCH in the parent must not reach the child.
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGWINCH);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &block, &old);
  auto pty = Pty::open(options);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::unsetenv("XDG_ACTIVATION_TOKEN");
  ASSERT_TRUE(pty) << pty.error().to_string();
  std::string out = read_until(**pty, nullptr);
  EXPECT_NE(out.find("/dev/pts/"), std::string::npos) << out;
  EXPECT_NE(out.find("24 80"), std::string::npos) << out;
  EXPECT_NE(out.find("SigBlk:\t0000000000000000"), std::string::npos) << out;
  // Standard signals only: the C library reserves 32 and 33 for itself.
  size_t ign = out.find("SigIgn:\t");
  ASSERT_NE(ign, std::string::npos);
  EXPECT_EQ(std::stoull(out.substr(ign + 8, 16), nullptr, 16) & 0x7FFFFFFFull, 0u) << out.substr(ign, 24);
  EXPECT_NE(out.find("QZ_EXTRA=yes"), std::string::npos);
  EXPECT_NE(out.find("USER=override"), std::string::npos);
  EXPECT_NE(out.find("WINDOWID=42"), std::string::npos);
  EXPECT_EQ(out.find("XDG_ACTIVATION_TOKEN"), std::string::npos);
  auto status = (*pty)->child()->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 3);
}

TEST(Pty, LoginShellRunsUnderDashedName) {
  UserInfo user{"me", "/home/me", "/usr/bin/fish"};
  auto command = command_for(Shell::system(), user);
  EXPECT_EQ(command.program, "/usr/bin/fish");
  EXPECT_EQ(command.argv, std::vector<std::string>{"-fish"});
  user.shell = "zsh";
  EXPECT_EQ(command_for(Shell::system(), user).argv, std::vector<std::string>{"-zsh"});
  auto program = command_for(Shell::with_arguments("/bin/echo", {"a", "b"}), user);
  EXPECT_EQ(program.argv, (std::vector<std::string>{"/bin/echo", "a", "b"}));

  // A real login shell: argv[0] as /proc reports it.
  util::testing::TempDir dir;
  ::setenv("SHELL", "/bin/sh", 1);
  PtyOptions options;
  options.size = {.lines = 24, .columns = 80};
  options.working_directory = dir.path();
  auto pty = Pty::open(options);
  ASSERT_TRUE(pty) << pty.error().to_string();
  pid_t pid = (*pty)->child()->pid();
  std::string cmdline;
  for (int i = 0; i < 100 && cmdline.empty(); ++i) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
    std::getline(f, cmdline, '\0');
    if (cmdline != "-sh") {
      cmdline.clear();
      std::this_thread::sleep_for(10ms);
    }
  }
  EXPECT_EQ(cmdline, "-sh");
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd"), dir.path());
}

TEST(Pty, ResizeReachesTheChildAsSigwinch) {
  auto pty = Pty::open(sh("trap 'stty size; exit 0' WINCH; echo ready; while :; do sleep 0.05; done"));
  ASSERT_TRUE(pty) << pty.error().to_string();
  read_until(**pty, [](const std::string& s) { return s.find("ready") != std::string::npos; });
  (*pty)->on_resize({.lines = 50, .columns = 132});
  std::string out = read_until(**pty, [](const std::string& s) { return s.find("50 132") != std::string::npos; });
  EXPECT_NE(out.find("50 132"), std::string::npos) << out;
}

TEST(Pty, ExitIsSignalledThroughTheEventSocket) {
  auto pty = Pty::open(sh("exit 0"));
  ASSERT_TRUE(pty) << pty.error().to_string();
  pollfd p{(*pty)->child_event_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  auto status = (*pty)->next_child_event();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  // Once reaped, the child can no longer be signalled.
  EXPECT_FALSE((*pty)->child()->signal(SIGKILL));
  EXPECT_FALSE((*pty)->child()->signal_group(SIGKILL));
}

TEST(Pty, DroppingHangsUpEvenAStubbornSession) {
  auto pty = Pty::open(sh("trap '' HUP; echo ready; while :; do sleep 0.05; done"));
  ASSERT_TRUE(pty) << pty.error().to_string();
  read_until(**pty, [](const std::string& s) { return s.find("ready") != std::string::npos; });
  pid_t pid = (*pty)->child()->pid();
  auto child = (*pty)->child();
  pty->reset();
  EXPECT_TRUE(child->reaped());
  EXPECT_NE(::kill(pid, 0), 0);
}

TEST(Pty, MissingProgramIsAnError) {
  PtyOptions options = sh("");
  options.shell = Shell::run("/nonexistent/program");
  auto pty = Pty::open(options);
  ASSERT_FALSE(pty);
  EXPECT_NE(pty.error().to_string().find("Failed to spawn command '/nonexistent/program'"), std::string::npos);
}

}  // namespace
}  // namespace qz_terminal_core
