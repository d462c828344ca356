// The database's hot paths: full-text search over a large message table, a
// whole-transcript save, and the cost of one job round trip through the
// database thread.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "qz_db/handle.h"
#include "ratio.h"
#include "util/testing/temp_dir.h"

namespace {

using namespace qz_db;

const char* kWords[] = {"parser", "render", "commit", "branch", "worktree", "agent", "diff", "review",
                        "socket", "thread", "cache",  "layout", "scroll", "window", "token", "stream"};

Database open_db(const util::testing::TempDir& dir) {
  return std::move(*Database::open(dir.path() / "bench.db", DatabaseOptions{.vec_extension = std::string()}));
}

// 100,000 chat messages of 12 words; p50 goal: under 5 ms per query.
void BM_FtsQuery100k(benchmark::State& state) {
  util::testing::TempDir dir;
  Database db = open_db(dir);
  sqlite3* conn = db.connection();
  sqlite3_exec(conn, "BEGIN; INSERT INTO chat_sessions (id, source, created_at, updated_at) VALUES ('s', 'b', 0, 0);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(conn,
                     "INSERT INTO chat_messages (id, session_id, role, content, sequence_num, created_at) "
                     "VALUES (?1, 's', 'user', ?2, ?3, 0)",
                     -1, &insert, nullptr);
  uint32_t seed = 7;
  for (int i = 0; i < 100'000; ++i) {
    std::string text;
    for (int w = 0; w < 12; ++w) {
      seed = seed * 1664525u + 1013904223u;
      text += kWords[(seed >> 16) % 16];
      text += std::to_string((seed >> 8) % 50);
      text += ' ';
    }
    std::string id = std::to_string(i);
    sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 3, i);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(conn, "COMMIT;", nullptr, nullptr, nullptr);

  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(conn,
                     "SELECT m.id, snippet(fts_messages, 0, '[', ']', '...', 8) FROM fts_messages "
                     "JOIN chat_messages m ON m.rowid = fts_messages.rowid "
                     "WHERE fts_messages MATCH ?1 ORDER BY rank LIMIT 50",
                     -1, &query, nullptr);
  int q = 0;
  for (auto _ : state) {
    std::string match = std::string(kWords[q % 16]) + std::to_string(q % 50) + " " + kWords[(q + 5) % 16];
    ++q;
    sqlite3_bind_text(query, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW) ++rows;
    sqlite3_reset(query);
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_finalize(query);
}
BENCHMARK(BM_FtsQuery100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

struct Snapshot {
  std::vector<ConversationTurnRecord> turns;
  std::vector<ConversationTranscriptItemRecord> items;
};

Snapshot make_snapshot(int items, const std::string& body_suffix) {
  Snapshot s;
  for (int t = 0; t < items / 10; ++t) {
    s.turns.push_back({.turn_id = "t" + std::to_string(t), .conversation_id = "c", .sequence_num = t});
    for (int k = 0; k < 10; ++k) {
      s.items.push_back({.item_id = "i" + std::to_string(t * 10 + k), .turn_id = "t" + std::to_string(t),
                         .sequence_num = k, .kind = ConversationTranscriptItemKind::AssistantText,
                         .body = std::string(200, 'x') + body_suffix});
    }
  }
  return s;
}

// A 1,000-item transcript saved over itself with one changed item (the
// common case of a streaming chat), and written fresh.
void BM_SnapshotSave1000Unchanged(benchmark::State& state) {
  util::testing::TempDir dir;
  Database db = open_db(dir);
  (void)db.upsert_conversation({"c", "claude", 0, 0, std::nullopt});
  Snapshot s = make_snapshot(1000, "");
  int64_t generation = 1;
  (void)db.replace_conversation_transcript_snapshot_impl("c", s.turns, s.items, generation, {});
  for (auto _ : state) {
    s.items.back().body = "changed " + std::to_string(generation);
    benchmark::DoNotOptimize(db.replace_conversation_transcript_snapshot_impl("c", s.turns, s.items, ++generation, {}));
  }
}
BENCHMARK(BM_SnapshotSave1000Unchanged)->Unit(benchmark::kMillisecond);

void BM_SnapshotSave1000Fresh(benchmark::State& state) {
  util::testing::TempDir dir;
  Database db = open_db(dir);
  Snapshot s = make_snapshot(1000, "");
  int round = 0;
  for (auto _ : state) {
    std::string id = "c" + std::to_string(round++);
    for (auto& t : s.turns) t.conversation_id = id;
    for (auto& t : s.turns) t.turn_id = id + t.turn_id.substr(t.turn_id.find('t'));
    (void)db.upsert_conversation({id, "claude", 0, 0, std::nullopt});
    Snapshot fresh = s;
    for (auto& i : fresh.items) {
      i.item_id = id + "-" + i.item_id;
      i.turn_id = id + i.turn_id;
    }
    benchmark::DoNotOptimize(db.replace_conversation_transcript_snapshot(id, fresh.turns, fresh.items));
  }
}
BENCHMARK(BM_SnapshotSave1000Fresh)->Unit(benchmark::kMillisecond);

// One blocking job through the database thread.
void BM_DbThreadRoundTrip(benchmark::State& state) {
  util::testing::TempDir dir;
  auto handle = DatabaseHandle::open(dir.path() / "rt.db", DatabaseOptions{.vec_extension = std::string()});
  for (auto _ : state) {
    auto r = handle->execute_labeled("bench.round_trip", [](Database&) -> DbResult<int> { return 1; });
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DbThreadRoundTrip);

// The anchor: a condition-variable ping-pong with a thread.
void BM_CondvarPingPong(benchmark::State& state) {
  std::mutex m;
  std::condition_variable cv;
  int turn = 0;
  bool stop = false;
  std::thread peer([&] {
    std::unique_lock lock(m);
    while (true) {
      cv.wait(lock, [&] { return turn == 1 || stop; });
      if (stop) return;
      turn = 0;
      cv.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock lock(m);
    turn = 1;
    cv.notify_all();
    cv.wait(lock, [&] { return turn == 0; });
  }
  {
    std::lock_guard lock(m);
    stop = true;
  }
  cv.notify_all();
  peer.join();
}
BENCHMARK(BM_CondvarPingPong);
QZ_BENCH_RATIO(BM_DbThreadRoundTrip, BM_CondvarPingPong, 3.0);

}  // namespace
