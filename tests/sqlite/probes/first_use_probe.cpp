// A fresh process that makes the extension's first uses from several threads at once, each
// thread on its own connection: the process-wide starts (GDAL, the definition databases, the
// data home) must be made once while the other threads wait. Prints each thread's answer;
// exits 0 when every thread got the expected one. With a repeat count each thread then loads
// the extension into that many further connections of its own and asks again, so that loads
// overlap other threads' loads and statements. With a database file the connections share it
// (in WAL, its catalog made first) instead of each having its own memory database, and the SQL
// may hold several statements: the answer is the first value of the last row any of them gave.
//   first_use_probe <libquillet> <threads> <sql> <expected> [repeats [database]]
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the thread in at the barrier on every path, so a thread that fails before it does
// not leave the others waiting.
struct Arrival {
  std::atomic<int>* waiting;
  bool arrived = false;
  void arrive() {
    if (arrived) return;
    arrived = true;
    waiting->fetch_sub(1);
    while (waiting->load() > 0) std::this_thread::yield();
  }
  ~Arrival() {
    if (!arrived) waiting->fetch_sub(1);
  }
};

// Runs every statement of SQL: the first value of the last row, "ERROR: ..." at the first error.
std::string run_statements(sqlite3* db, const char* sql) {
  std::string answer;
  for (const char* tail = sql; tail && *tail;) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK) return std::string("ERROR: ") + sqlite3_errmsg(db);
    if (!stmt) break;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      answer = text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    if (rc != SQLITE_DONE) answer = std::string("ERROR: ") + sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) break;
  }
  return answer;
}

// One connection: loads the extension, makes the catalog, waits at the barrier when there is
// one and answers the statement.
std::string ask(const char* lib, const char* sql, const char* database, Arrival* barrier) {
  sqlite3* db = nullptr;
  if (sqlite3_open(database, &db) != SQLITE_OK) {
    sqlite3_close(db);
    return "open failed";
  }
  sqlite3_enable_load_extension(db, 1);
  char* error = nullptr;
  if (sqlite3_load_extension(db, lib, nullptr, &error) != SQLITE_OK) {
    std::string why = std::string("load failed: ") + (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return why;
  }
  // The catalog only writes this connection's own memory database; the start that matters
  // comes with the statement below, which all threads reach together.
  sqlite3_exec(db, "SELECT CreateOGCTables()", nullptr, nullptr, nullptr);
  if (barrier) barrier->arrive();
  std::string answer = run_statements(db, sql);
  sqlite3_close(db);
  return answer;
}

// The first answer, or the first later one that lacks the expected text.
std::string run(const char* lib, const char* sql, const char* expected, int repeats, const char* database,
                std::atomic<int>* waiting) {
  Arrival barrier{waiting};
  std::string answer = ask(lib, sql, database, &barrier);
  barrier.arrive();
  for (int i = 0; i < repeats && answer.find(expected) != std::string::npos; ++i) {
    std::string again = ask(lib, sql, database, nullptr);
    if (again.find(expected) == std::string::npos) answer = again;
  }
  return answer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 7) {
    std::fprintf(stderr, "usage: %s lib threads sql expected [repeats [database]]\n", argv[0]);
    return 2;
  }
  const int count = std::atoi(argv[2]);
  const int repeats = argc >= 6 ? std::atoi(argv[5]) : 0;
  const char* database = argc == 7 ? argv[6] : ":memory:";
  if (argc == 7) {
    // The shared file, in WAL and with its catalog, before the threads start.
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool made = sqlite3_open(database, &db) == SQLITE_OK && sqlite3_enable_load_extension(db, 1) == SQLITE_OK &&
                      sqlite3_load_extension(db, argv[1], nullptr, &error) == SQLITE_OK &&
                      sqlite3_exec(db, "PRAGMA journal_mode=WAL; SELECT CreateOGCTables()", nullptr, nullptr, &error) ==
                          SQLITE_OK;
    if (!made) std::printf("%s: %s\n", database, error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    if (!made) return 1;
  }
  std::atomic<int> waiting{count};
  std::vector<std::string> answers(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i)
    threads.emplace_back([&, i] { answers[i] = run(argv[1], argv[3], argv[4], repeats, database, &waiting); });
  for (auto& t : threads) t.join();
  int wrong = 0;
  for (const auto& a : answers) {
    if (a.find(argv[4]) == std::string::npos) {
      ++wrong;
      std::printf("%s\n", a.c_str());
    }
  }
  return wrong == 0 ? 0 : 1;
}
