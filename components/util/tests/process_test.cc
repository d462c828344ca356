#include "util/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "util/testing/temp_dir.h"
#include "util/fs.h"

namespace util::process {
namespace {

using namespace std::chrono_literals;

Command sh(std::string script) { return Command("sh", {"-c", std::move(script)}); }

TEST(Run, CapturesOutputAndExitCode) {
  auto out = run(sh("printf out; printf err >&2; exit 3"));
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(out->stdout_text, "out");
  EXPECT_EQ(out->stderr_text, "err");
  EXPECT_FALSE(out->status.success());
  EXPECT_EQ(out->status.code, 3);
  EXPECT_EQ(out->status.to_string(), "exit code 3");
}

TEST(Run, SignalIsAResult) {
  auto out = run(sh("kill -TERM $$"));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status.signal, SIGTERM);
  EXPECT_EQ(out->status.to_string(), "killed by signal 15");
}

TEST(Run, MissingProgramIsAClearError) {
  auto out = run(Command("qz-no-such-program", {"x"}));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind, ProcessErrorKind::NotFound);
  EXPECT_EQ(out.error().message(), "program not found: qz-no-such-program");
  auto abs = run(Command("/nonexistent/bin/tool"));
  ASSERT_FALSE(abs);
  EXPECT_EQ(abs.error().kind, ProcessErrorKind::NotFound);
}

TEST(Run, NulByteInArgumentIsRefused) {
  auto out = run(Command("echo", {std::string("a\0b", 3)}));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind, ProcessErrorKind::InvalidArgument);
  EXPECT_EQ(out.error().message(), "argument 1 of echo contains a NUL byte");
}

TEST(Run, LargeOutputOnBothPipesDoesNotDeadlock) {
  // Each stream is far larger than a pipe buffer, written alternately.
  auto out = run(sh("for i in 1 2 3 4; do head -c 2000000 /dev/zero; head -c 2000000 /dev/zero >&2; done"),
                 {.timeout = 60s});
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(out->stdout_text.size(), 8000000u);
  EXPECT_EQ(out->stderr_text.size(), 8000000u);
}

TEST(Run, LargeStdinIsFedWhileOutputIsRead) {
  std::string input(5000000, 'q');
  input += "end";
  auto out = run(Command("cat"), {.stdin_data = input, .timeout = 60s});
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(out->stdout_text, input);
}

TEST(Run, ChildThatIgnoresStdinStillFinishes) {
  auto out = run(sh("exit 0"), {.stdin_data = std::string(1 << 20, 'x')});
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_TRUE(out->status.success());
}

bool process_gone(pid_t pid) {
  // A killed process that nobody has reaped yet is a zombie: gone for our purposes.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(Run, TimeoutKillsTheGrandchildToo) {
  util::testing::TempDir dir;
  auto pid_file = dir / "pid";
  auto started = std::chrono::steady_clock::now();
  auto out = run(sh("sleep 100 & echo $! > '" + pid_file.string() + "'; wait"), {.timeout = 300ms});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind, ProcessErrorKind::TimedOut);
  EXPECT_EQ(out.error().message(), "sh timed out after 300 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  pid_t grandchild = std::stoi(fs::read_to_string(pid_file).value());
  for (int i = 0; i < 100 && !process_gone(grandchild); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(process_gone(grandchild));
}

TEST(Run, EndsWithTheChildEvenWhenABackgroundJobKeepsItsOutput) {
  // The background job holds stdout and stderr open for ten seconds; the
  // output the child wrote before it ended is all there is.
  auto out = run(sh("sleep 10 & printf 'a%.0s' $(seq 1 100000); echo done >&2"), {.timeout = 5000ms});
  ASSERT_TRUE(out.has_value()) << out.error().message();
  EXPECT_EQ(out->stdout_text.size(), 100000u);
  EXPECT_EQ(out->stderr_text, "done\n");
  EXPECT_TRUE(out->status.success());
}

TEST(Run, EnvironmentAndWorkingFolder) {
  util::testing::TempDir dir;
  setenv("QZ_TEST_INHERITED", "yes", 1);
  setenv("QZ_TEST_REMOVED", "yes", 1);
  Command cmd = sh("printf '%s|%s|%s|' \"$QZ_TEST_INHERITED\" \"$QZ_TEST_REMOVED\" \"$QZ_TEST_SET\"; pwd");
  cmd.set_env("QZ_TEST_SET", "v=1").remove_env("QZ_TEST_REMOVED").current_dir(dir.path());
  auto out = run(cmd);
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(out->stdout_text, "yes||v=1|" + dir.path().string() + "\n");

  Command bare("/usr/bin/env");
  bare.clear_env = true;
  bare.set_env("ONLY", "this");
  EXPECT_EQ(run(bare).value().stdout_text, "ONLY=this\n");

  auto missing = run(Command("pwd").current_dir(dir / "missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ProcessErrorKind::SpawnFailed);
}

TEST(Run, ProgramIsLookedUpInTheChildsPath) {
  util::testing::TempDir dir;
  ASSERT_TRUE(fs::write_atomic(dir / "qz-tool", "#!/bin/sh\necho found\n", {.mode = 0755}));
  Command cmd("qz-tool");
  cmd.set_env("PATH", dir.path().string() + ":/usr/bin:/bin");
  EXPECT_EQ(run(cmd).value().stdout_text, "found\n");
}

TEST(Run, ChildStartsWithCleanSignalState) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGWINCH);
  sigaddset(&block, SIGCHLD);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  auto out = run(Command("grep", {"-E", "^(SigBlk|SigIgn):", "/proc/self/status"}));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(out);
  unsigned long long blocked = 0, ignored = 0;
  ASSERT_EQ(std::sscanf(out->stdout_text.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked, &ignored), 2);
  EXPECT_EQ(blocked, 0u);
  // Signals 32 and 33 belong to the C library, which keeps them to itself.
  EXPECT_EQ(ignored & 0x7fffffffull, 0u) << "SIGPIPE and the others are back to their defaults";
}

TEST(Run, ChildLeadsItsOwnSessionAndGroup) {
  auto out = run(Command("sh", {"-c", "echo $$; cat /proc/$$/stat"}));
  ASSERT_TRUE(out);
  std::istringstream lines(out->stdout_text);
  std::string pid, stat;
  std::getline(lines, pid);
  std::getline(lines, stat);
  // After "(comm) " come state, ppid, pgrp and session.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state, ppid, pgrp, session;
  fields >> state >> ppid >> pgrp >> session;
  EXPECT_EQ(pgrp, pid);
  EXPECT_EQ(session, pid);
}

TEST(Spawn, DroppingARunningChildKillsIt) {
  auto child = spawn(Command("sleep", {"100"}));
  ASSERT_TRUE(child);
  pid_t pid = child->pid();
  { Child dropped = std::move(*child); }
  EXPECT_TRUE(process_gone(pid));
}

TEST(Spawn, WaitWithTimeout) {
  auto child = spawn(Command("sleep", {"100"}));
  ASSERT_TRUE(child);
  auto none = child->wait(50ms);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  child->kill_group(SIGTERM);
  auto done = child->wait();
  ASSERT_TRUE(done && done->has_value());
  EXPECT_EQ((*done)->signal, SIGTERM);
}

}  // namespace
}  // namespace util::process
