// notifications.json as the manager loads and writes it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "agent/persistence.h"
#include "manager_fixture.h"
#include "util/fs.h"

namespace qz_agent {
namespace {

using testing::ctx;
using testing::ManagerTest;

class AgentManagerPersistence : public ManagerTest {
 protected:
  std::filesystem::path file() { return dir.path() / "notifications.json"; }
  std::string read_file() {
    auto text = util::fs::read_to_string(file());
    return text ? *text : std::string("<missing>");
  }
  void write_file(std::string_view text) { ASSERT_TRUE(util::fs::write_atomic(file(), text)); }
};

TEST_F(AgentManagerPersistence, WritesOneEntryPerWorktreeWithTheHighestRank) {
  reg("a", "/w/one");
  reg("b", "/w/one/");
  reg("c", "/w/two");
  reg("d", "/w/three");
  manager().handle_hook_with_context("a", HookEvent::Stop, ctx("s"));               // Completion, unseen
  manager().handle_hook_with_context("b", HookEvent::PermissionRequest, ctx("s"));  // ApprovalRequired
  manager().handle_hook_with_context("c", HookEvent::Stop, ctx("s"));
  manager().handle_hook_with_context("d", HookEvent::UserPromptSubmit, ctx("s"));  // working: not written
  manager().flush_notifications();
  auto doc = parse_persisted_notifications(read_file());
  ASSERT_TRUE(doc);
  std::map<std::string, PersistedNotificationEntry> by_path;
  for (auto& e : doc->entries) by_path[e.worktree_path] = e;
  ASSERT_EQ(by_path.size(), 2u);
  EXPECT_EQ(by_path.at("/w/one/").attention, NotificationAttention::ApprovalRequired);
  EXPECT_FALSE(by_path.at("/w/one/").finished_unseen);
  EXPECT_EQ(by_path.at("/w/two"), (PersistedNotificationEntry{"/w/two", NotificationAttention::Completion, true}));
}

TEST_F(AgentManagerPersistence, ByteExactFile) {
  reg("c", "/w/two");
  manager().handle_hook_with_context("c", HookEvent::Stop, ctx("s"));
  manager().flush_notifications();
  EXPECT_EQ(read_file(),
            "{\n  \"entries\": [\n    {\n      \"worktree_path\": \"/w/two\",\n      \"attention\": \"Completion\",\n"
            "      \"finished_unseen\": true\n    }\n  ]\n}");
  EXPECT_EQ(std::filesystem::status(file()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(AgentManagerPersistence, LoadAppliesToRegisteredTerminalsAndKeepsTheRest) {
  write_file(R"({"entries":[
      {"worktree_path":"/w/one/","attention":"UserInputRequired","finished_unseen":false},
      {"worktree_path":"/w/later","attention":"Completion","finished_unseen":true}]})");
  reg("a", "/w/one");
  reg("b", "/w/one");
  clear_channels();
  manager().load_persisted_notifications();
  for (const char* t : {"a", "b"}) {
    EXPECT_EQ(manager().lifecycle_for_terminal(t).attention, NotificationAttention::UserInputRequired);
    EXPECT_EQ(manager().lifecycle_for_terminal(t).phase, 2);
  }
  EXPECT_EQ(ticks(), 1u);
  manager().flush_notifications();
  auto doc = parse_persisted_notifications(read_file());
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->entries.size(), 2u);  // the unregistered worktree's entry is kept
  EXPECT_EQ(doc->entries[1].worktree_path, "/w/later");

  // It applies when a terminal of that worktree registers.
  reg("c", "/w/later");
  EXPECT_EQ(manager().get_state("c"), AgentState::Review);
  EXPECT_TRUE(manager().lifecycle_for_terminal("c").unseen);
  manager().mark_viewed("c");
  manager().flush_notifications();
  EXPECT_EQ(parse_persisted_notifications(read_file())->entries.size(), 1u);
}

TEST_F(AgentManagerPersistence, LoadFollowsSymbolicLinks) {
  std::filesystem::create_directories(dir.path() / "real");
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  write_file(R"({"entries":[{"worktree_path":")" + (dir.path() / "link").string() + R"(","attention":"Completion"}]})");
  reg("a", (dir.path() / "real").string());
  manager().load_persisted_notifications();
  EXPECT_EQ(manager().lifecycle_for_terminal("a").attention, NotificationAttention::Completion);
}

TEST_F(AgentManagerPersistence, MissingEmptyAndCorruptFiles) {
  manager().load_persisted_notifications();  // no file: nothing, no save
  EXPECT_EQ(ticks(), 0u);
  write_file("  \n ");
  manager().load_persisted_notifications();
  EXPECT_EQ(ticks(), 0u);
  write_file("[]");
  ::testing::internal::CaptureStderr();
  manager().load_persisted_notifications();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[agent] Failed to parse notifications:"), std::string::npos);
  EXPECT_EQ(read_file(), "[]");  // not repaired by the loader
  write_file("[[]]");
  manager().load_persisted_notifications();
  manager().flush_notifications();
  EXPECT_EQ(read_file(), "{\n  \"entries\": []\n}");
}

TEST_F(AgentManagerPersistence, InvalidPathDropsOnlyItsEntry) {
  reg("bad", "/w/bad\xff");
  reg("good", "/w/good");
  manager().handle_hook_with_context("bad", HookEvent::Stop, ctx("s"));
  manager().handle_hook_with_context("good", HookEvent::Stop, ctx("s"));
  ::testing::internal::CaptureStderr();
  manager().flush_notifications();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("invalid UTF-8"), std::string::npos);
  auto doc = parse_persisted_notifications(read_file());
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->entries.size(), 1u);
  EXPECT_EQ(doc->entries[0].worktree_path, "/w/good");
}

TEST_F(AgentManagerPersistence, WriterCoalescesBurstsAndEndsWithTheFinalState) {
  reg("a", "/w/one");
  for (int i = 0; i < 20; ++i) manager().request_notifications_save();
  manager().handle_hook_with_context("a", HookEvent::Stop, ctx("s"));
  for (int i = 0; i < 200 && read_file().find("/w/one") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(read_file().find("\"Completion\""), std::string::npos);
}

TEST(AgentNotificationsFile, KilledWriterLeavesAParseableFile) {
  util::testing::TempDir dir;
  const auto file = dir.path() / "notifications.json";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ManagerOptions options;
    options.data_dir = dir.path();
    options.hook_token = "t";
    AgentStateManager manager(options);
    for (int i = 0;; ++i) {
      std::string t = "t" + std::to_string(i % 50);
      manager.register_session_with_workspace(t, "/w/" + std::to_string(i % 50) + std::string(i % 7, 'x'), "b",
                                              std::nullopt, TerminalSurface::TerminalSession);
      manager.handle_hook_with_context(t, i % 2 ? HookEvent::Stop : HookEvent::PermissionRequest, HookContext{"s"});
      manager.flush_notifications();
    }
  }
  for (int i = 0; i < 400 && !std::filesystem::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  auto text = util::fs::read_to_string(file);
  ASSERT_TRUE(text);
  auto doc = parse_persisted_notifications(*text);
  ASSERT_TRUE(doc) << doc.error().to_string();
  EXPECT_FALSE(doc->entries.empty());
}

}  // namespace
}  // namespace qz_agent
