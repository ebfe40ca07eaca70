/*
 * Checks SettingsStore against real SQLite files: typed values, text forms, ordering, persistence,
 * and its behaviour when the file is damaged, unreadable or cannot grow. Tests that need a folder
 * make their own TempDir, so no two share a store, and persistence is checked by opening a second
 * store on the same folder. Where a test needs a kill, a lower privilege, a resource limit or real
 * concurrency, it forks; the child reports through a pipe or its exit code, and the parent then
 * reopens the store and compares. The journal belongs to the whole process, so tests note its size
 * first and look only at later entries.
 */
#include "engine/platform/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/core/engine.h"
#include "engine/platform/platform.h"
#include "tests/platform/test_support.h"

using engine::JournalKind;
using engine::platform::parse_pref_value;
using engine::platform::pref_type_name;
using engine::platform::pref_type_of;
using engine::platform::pref_value_text;
using engine::platform::PrefType;
using engine::platform::PrefValue;
using engine::platform::SettingsStore;
namespace fs = std::filesystem;

namespace {

// Reads raw bytes without newline translation, so two results can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns an empty path when nothing was set aside, which callers use as the sign that no damage
// was found. Names ending in -wal and -shm are skipped because SQLite keeps such companions beside
// a database in WAL mode, and they must not count as a second file.
fs::path only_aside_file(const fs::path& dir) {
    fs::path found;
    for (const auto& e : fs::directory_iterator(dir)) {
        auto name = e.path().filename().string();
        if (name.starts_with("prefs.sqlite.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
            EXPECT_TRUE(found.empty()) << "more than one file set aside";
            found = e.path();
        }
    }
    return found;
}

}  // namespace

TEST(SettingsStore, GetsAnswerTheValueOfTheirTypeOrTheDefault) {
    rs_test::TempDir dir;
    SettingsStore s(dir.path());
    s.set_int("i", 7);
    s.set_float("f", 65.7f);
    s.set_string("s", "hello");

    // A get of an absent key or of another type answers the default.
    EXPECT_EQ(s.get_int("i"), 7);
    EXPECT_EQ(s.get_int("absent"), 0);
    EXPECT_EQ(s.get_int("absent", -3), -3);
    // Numbers are not converted between types: the float 65.7 does not answer as 65, nor the int 7
    // as 7.0 below. The defaults differ from the stored values, so a conversion would show.
    EXPECT_EQ(s.get_int("f", 11), 11);
    EXPECT_EQ(s.get_int("s", 12), 12);
    EXPECT_FLOAT_EQ(s.get_float("f"), 65.7f);
    EXPECT_FLOAT_EQ(s.get_float("i", 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(s.get_float("absent"), 0.f);
    EXPECT_EQ(s.get_string("s"), "hello");
    EXPECT_EQ(s.get_string("i", "dflt"), "dflt");
    EXPECT_EQ(s.get_string("absent"), "");

    // Setting another type replaces the key's type.
    s.set_string("i", "now text");
    // The old int 7 must be gone, not kept beside the new string under the same key.
    EXPECT_EQ(s.get_int("i", -1), -1);
    EXPECT_EQ(s.get_string("i"), "now text");
}

TEST(SettingsStore, ValuesSurviveReopeningExactly) {
    rs_test::TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        // The scope closes this store, so the checks after it read what reached the file and not
        // what this object holds.
        SettingsStore s(dir.path());
        s.set_int("min", std::numeric_limits<int32_t>::min());
        s.set_int("max", std::numeric_limits<int32_t>::max());
        // Smaller than the smallest normal float, about 1.18e-38, so a value flushed to zero on
        // the way would fail the exact comparison below.
        s.set_float("tiny", 1e-40f);  // subnormal
        s.set_float("inf", std::numeric_limits<float>::infinity());
        s.set_float("nan", nan);  // SQLite keeps NaN as NULL
        s.set_string("utf8", "gr\xC3\xBC\xC3\x9F");
        s.set_string("empty", "");
        // The explicit lengths keep the embedded zero byte: 3 + 1 + 3 = 7 for the key, 3 for the
        // value. Without them each string would end at its first zero.
        s.set_string(std::string("nul\0key", 7), std::string("a\0b", 3));
        s.set_int("gone", 1);
        EXPECT_TRUE(s.remove("gone"));
        EXPECT_FALSE(s.remove("gone"));
    }
    SettingsStore s(dir.path());
    EXPECT_EQ(s.get_int("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.get_int("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(s.get_float("tiny"), 1e-40f);
    EXPECT_EQ(s.get_float("inf"), std::numeric_limits<float>::infinity());
    // The default is 1, so a NULL column mistaken for an absent key would answer 1 and fail here.
    EXPECT_TRUE(std::isnan(s.get_float("nan", 1.f)));
    EXPECT_EQ(s.get_string("utf8"), "gr\xC3\xBC\xC3\x9F");
    EXPECT_TRUE(s.has("empty"));
    // The default "x" separates a stored empty string from a missing key.
    EXPECT_EQ(s.get_string("empty", "x"), "");
    EXPECT_EQ(s.get_string(std::string("nul\0key", 7)), std::string("a\0b", 3));
    // A key cut at its zero byte would have been stored as "nul".
    EXPECT_FALSE(s.has("nul"));
    EXPECT_FALSE(s.has("gone"));

    s.clear();
    EXPECT_TRUE(s.list().empty());
    // Opened while the first store is still open, so clear() must have been committed already.
    SettingsStore again(dir.path());
    EXPECT_TRUE(again.list().empty());
}

TEST(SettingsStore, KeysAndValuesAreDataNotSql) {
    rs_test::TempDir dir;
    // If pasted into an SQL statement, this text would end the value and drop the table, and
    // "keep" would be lost with it. The value adds a double quote to cover the other quoting
    // character.
    const std::string evil = "x'); DROP TABLE prefs; --";
    {
        SettingsStore s(dir.path());
        s.set_int("keep", 1);
        s.set_string(evil, evil + "\"");
    }
    SettingsStore s(dir.path());
    EXPECT_EQ(s.get_int("keep"), 1);
    EXPECT_EQ(s.get_string(evil), evil + "\"");
    EXPECT_TRUE(s.remove(evil));
    EXPECT_EQ(s.get_int("keep"), 1);
}

TEST(SettingsStore, EachSetIsCommittedBeforeItReturns) {
    rs_test::TempDir dir;
    SettingsStore writer(dir.path());
    writer.set_int("Tank1", 3);
    // A second connection sees it while the writer is still open: nothing waits in a transaction.
    SettingsStore reader(dir.path());
    EXPECT_EQ(reader.get_int("Tank1"), 3);

    // The same visibility is required at the stricter durability level.
    SettingsStore full(dir.path(), SettingsStore::Durability::Full);
    full.set_string("GameId", "abc/");
    SettingsStore reader2(dir.path());
    EXPECT_EQ(reader2.get_string("GameId"), "abc/");
}

// A new store is written without syncs and then checkpointed: its main file alone, copied while
// the store is still open and before any set, already holds the table in WAL mode.
TEST(SettingsStore, ANewStoreIsWholeInItsMainFileBeforeTheFirstSet) {
    for (auto durability :
         {SettingsStore::Durability::Normal, SettingsStore::Durability::Full, SettingsStore::Durability::Off}) {
        SCOPED_TRACE(durability == SettingsStore::Durability::Full  ? "full"
                     : durability == SettingsStore::Durability::Off ? "off"
                                                                    : "normal");
        rs_test::TempDir dir, copy;
        SettingsStore s(dir.path(), durability);
        // Only the main file is copied. Anything still waiting in the write-ahead log would be
        // missing from the copy and fail the queries below.
        fs::copy_file(s.file(), copy / SettingsStore::kFileName);
        sqlite3* db = nullptr;
        // Without SQLITE_OPEN_CREATE, a missing copy is an error and not a new, empty database.
        ASSERT_EQ(sqlite3_open_v2((copy / SettingsStore::kFileName).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        // Gives the first column of the first row as text, or "(error)" if the statement cannot be
        // prepared or yields no row. Finalizing a null statement does nothing, so both outcomes
        // share one exit.
        auto answer = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            std::string out = "(error)";
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
            return out;
        };
        // SQLite records WAL mode in the database file itself, so the copy reports it without the
        // original's log.
        EXPECT_EQ(answer("PRAGMA journal_mode"), "wal");
        EXPECT_EQ(answer("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'"), "1");
        sqlite3_close(db);

        s.set_int("Tank1", 1);
        SettingsStore again(dir.path(), durability);
        EXPECT_EQ(again.get_int("Tank1"), 1);
    }
}

TEST(SettingsStore, ListIsOrderedByKeyWithTypes) {
    rs_test::TempDir dir;
    SettingsStore s(dir.path());
    // The keys are set as b, c, a, so the expected order can only come from list().
    s.set_string("b", "two");
    s.set_float("c", 5.f);
    s.set_int("a", 1);
    auto entries = s.list();
    ASSERT_EQ(entries.size(), 3u);
    std::vector<std::string> shown;
    for (const auto& e : entries)
        shown.push_back(e.key + " " + std::string(pref_type_name(pref_type_of(e.value))) + " " +
                        pref_value_text(e.value));
    EXPECT_EQ(shown, (std::vector<std::string>{"a int 1", "b string two", "c float 5"}));
}

TEST(SettingsStore, ValueTextAndParsing) {
    struct Case {
        PrefType type;
        const char* text;
        bool valid;
        const char* shown;  // text form of the parsed value
    };
    // The int cases sit on the edge of the range: -2147483648 is the lowest int32 and passes,
    // while 2147483648 is one above the highest and fails. Text that is only partly a number, such
    // as 4x or 1.5.2, is rejected whole. "5.0" parses but is shown as "5", so the text form need
    // not match the input.
    const Case cases[] = {
        {PrefType::Int, "42", true, "42"},        {PrefType::Int, "-2147483648", true, "-2147483648"},
        {PrefType::Int, "2147483648", false, ""},  // beyond int32
        {PrefType::Int, "4x", false, ""},         {PrefType::Int, "", false, ""},
        {PrefType::Float, "65.7", true, "65.7"},  {PrefType::Float, "5.0", true, "5"},
        {PrefType::Float, "1e60", false, ""},  // beyond float
        {PrefType::Float, "1.5.2", false, ""},    {PrefType::String, "any text", true, "any text"},
        {PrefType::String, "", true, ""},
    };
    for (const auto& c : cases) {
        auto v = parse_pref_value(c.type, c.text);
        EXPECT_EQ(v.has_value(), c.valid) << c.text;
        if (v) {
            EXPECT_EQ(pref_type_of(*v), c.type) << c.text;
            EXPECT_EQ(pref_value_text(*v), c.shown) << c.text;
        }
    }
}

TEST(SettingsStore, DamagedFileIsSetAsideAndTheStoreStartsEmpty) {
    // Each `damage` gets an empty folder and leaves something unusable at prefs.sqlite before the
    // store is opened.
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> damage;
    };
    const Case cases[] = {
        {"not a database",
         [](const fs::path& dir) { rs_test::write_file(dir / "prefs.sqlite", std::string(3000, 'x')); }},
        {"a folder in its place",
         [](const fs::path& dir) { fs::create_directories(dir / "prefs.sqlite" / "inner"); }},
        {"another program's database",
         [](const fs::path& dir) {
             sqlite3* db = nullptr;
             sqlite3_open((dir / "prefs.sqlite").c_str(), &db);
             // The table has the right name but other columns, so finding a table called prefs is
             // not enough to accept the file.
             sqlite3_exec(db, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2);", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
        {"a page overwritten",
         [](const fs::path& dir) {
             {
                 // 400 values of 100 bytes take at least 40000 bytes, so the file has well over
                 // three pages of 4096. The scope closes the store first, which lets SQLite move
                 // the log's content into the main file before it is overwritten.
                 SettingsStore s(dir);
                 for (int i = 0; i < 400; ++i) s.set_string("key" + std::to_string(i), std::string(100, 'v'));
             }
             std::fstream f(dir / "prefs.sqlite", std::ios::in | std::ios::out | std::ios::binary);
             // Bytes 8192 to 12287 are replaced. The file header on the first page stays intact,
             // so the damage is not visible from the start of the file.
             f.seekp(2 * 4096);  // the third page: a page of rows, header included
             std::string junk(4096, '\xAB');
             f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rs_test::TempDir dir;
        c.damage(dir.path());
        // The folder case has no bytes to compare, so the content check is left out for it.
        const bool was_file = fs::is_regular_file(dir / "prefs.sqlite");
        const std::string before = was_file ? slurp(dir / "prefs.sqlite") : "";
        // Errors from earlier cases are still in the journal; the mark limits the count to this
        // opening, which must log exactly one.
        size_t mark = engine::journal().size();

        SettingsStore s(dir.path());
        EXPECT_TRUE(s.list().empty());
        fs::path aside = only_aside_file(dir.path());
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(s.aside_path(), aside);
        if (was_file) {
            // Comparing inside EXPECT_TRUE keeps a failure from printing both binary files.
            EXPECT_TRUE(slurp(aside) == before) << "the damaged file is kept as it was";
        }
        auto errors = rs_test::journal_texts(JournalKind::Error, mark);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];

        // The new store works and persists.
        s.set_int("LevelOpen", 2);
        SettingsStore again(dir.path());
        EXPECT_EQ(again.get_int("LevelOpen"), 2);
        // The path is reported by the store that moved the file; a later store on the same folder
        // finds nothing wrong and reports none.
        EXPECT_TRUE(again.aside_path().empty());
    }
}

TEST(SettingsStore, AFolderThatCannotBeCreatedIsAClearError) {
    rs_test::TempDir dir;
    rs_test::write_file(dir / "plain-file", "x");
    // The parent is a regular file, so the folder cannot be made, and the message must name the
    // path that failed.
    const fs::path bad = dir / "plain-file" / "data";
    try {
        SettingsStore s(bad);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
    }
}

// A child sets keys as fast as it can and reports each set that returned; it is killed at a
// random moment. Every reported key must be there, with its value, when the store is reopened.
TEST(SettingsStoreCrash, EverySetThatReturnedSurvivesSigkill) {
    // The fixed seed repeats the same delays in each run, though where the kill lands still
    // depends on scheduling.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 8; ++round) {
        rs_test::TempDir dir;
        // The child writes each index after its set returned. Bytes already in the pipe outlive
        // the child, so the parent can collect them after the kill. The parent closes its own
        // write end after the fork, because otherwise the draining loop would never see the end of
        // the data.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must leave by _exit or by the kill. Returning normally would run the TempDir
        // destructor and delete the folder the parent is about to check.
        if (pid == 0) {
            ::close(fds[0]);
            try {
                SettingsStore s(dir.path());
                // Key, type and value all follow from i, so the parent can rebuild them from the
                // index alone: 4 gives the float 4.5, 5 a string of five letters, and 200 an empty
                // string.
                for (int32_t i = 0;; ++i) {
                    std::string key = "k" + std::to_string(i);
                    switch (i % 3) {
                        case 0:
                            s.set_int(key, i);
                            break;
                        case 1:
                            s.set_float(key, static_cast<float>(i) + 0.5f);
                            break;
                        default:
                            s.set_string(key, std::string(static_cast<size_t>(i % 200), 's'));
                            break;
                    }
                    // Four bytes are far below the size up to which pipe writes are atomic, so the
                    // parent never reads half an index.
                    if (::write(fds[1], &i, sizeof i) != sizeof i) break;
                }
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(fds[1]);
        // The kill comes at a random moment after the first set returned, however slow the
        // machine is to start the child.
        std::vector<int32_t> reported;
        int32_t v;
        // This read blocks until the first report. The delay that follows is 0 to 59999
        // microseconds.
        if (::read(fds[0], &v, sizeof v) == sizeof v) reported.push_back(v);
        ::usleep(static_cast<useconds_t>(rng() % 60000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // If a set throws or a report fails, the child exits with 1, which is not a signal and
        // stops the test here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own";

        while (::read(fds[0], &v, sizeof v) == sizeof v) reported.push_back(v);
        ::close(fds[0]);
        ASSERT_FALSE(reported.empty()) << "round " << round << ": the child set nothing before the kill";

        size_t mark = engine::journal().size();
        SettingsStore s(dir.path());
        EXPECT_TRUE(s.aside_path().empty()) << "a killed writer must not leave a damaged file";
        EXPECT_TRUE(rs_test::journal_texts(JournalKind::Error, mark).empty());
        // Only reported keys are checked, not the total: the kill can fall between a commit and
        // its report, so the store may hold a key the parent never heard of.
        for (int32_t i : reported) {
            std::string key = "k" + std::to_string(i);
            switch (i % 3) {
                case 0:
                    // The defaults -1, -1.f and "absent" match no value the child writes, so a
                    // lost key cannot pass as a stored one.
                    ASSERT_EQ(s.get_int(key, -1), i) << key;
                    break;
                case 1:
                    ASSERT_EQ(s.get_float(key, -1.f), static_cast<float>(i) + 0.5f) << key;
                    break;
                default:
                    ASSERT_EQ(s.get_string(key, "absent"), std::string(static_cast<size_t>(i % 200), 's'))
                        << key;
            }
        }
    }
}

// Processes that start at once on a folder without a store all create it; none may see "database
// is locked" while another is creating it.
TEST(SettingsStoreProcesses, ConcurrentCreationLosesNoSet) {
    constexpr int kProcesses = 8, kSets = 50, kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        rs_test::TempDir dir;
        const fs::path data = dir / "new";  // not there yet: the first store creates the folder too
        std::vector<pid_t> children;
        // Nothing is ever written to the gate. Each child blocks in read until all write ends are
        // closed, so each child closes its own copy first, and the parent's close then releases
        // them together.
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        for (int p = 0; p < kProcesses; ++p) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(gate[1]);
                char c;
                (void)!::read(gate[0], &c, 1);  // all start together, when the gate closes
                // A failed set is counted and the loop goes on; a store that cannot be opened
                // counts as all 50 sets. The exit code carries only whether anything failed.
                int failed = 0;
                try {
                    SettingsStore s(data);
                    for (int i = 0; i < kSets; ++i) {
                        try {
                            // The process number is part of the key, as in p3-7, so no process
                            // overwrites another's and the store must end with 8 * 50 = 400
                            // entries.
                            s.set_int("p" + std::to_string(p) + "-" + std::to_string(i), i);
                        } catch (const std::exception&) {
                            ++failed;
                        }
                    }
                } catch (const std::exception&) {
                    failed = kSets;
                }
                ::_exit(failed > 0 ? 1 : 0);
            }
            children.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        int failures = 0;
        for (pid_t pid : children) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child killed by a signal counts as a failure too, not only a nonzero exit.
            failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ASSERT_EQ(failures, 0) << "round " << round;
        SettingsStore s(data);
        EXPECT_EQ(s.list().size(), static_cast<size_t>(kProcesses * kSets));
        EXPECT_TRUE(s.aside_path().empty());
    }
}

// A store the process may not read is not damage: the error names the problem and nothing moves.
// The opening runs in a child, which gives up root first (permissions do not bind root).
TEST(SettingsStore, AStoreWithoutPermissionIsAnErrorAndStaysWhereItIs) {
    rs_test::TempDir dir;
    {
        SettingsStore s(dir.path());
        s.set_int("LevelOpen", 3);
    }
    const fs::path file = dir / SettingsStore::kFileName;
    // The file refuses all access while the folder allows everything. The child could therefore
    // rename the file, so its staying in place is the store's own decision.
    fs::permissions(file, fs::perms::none);
    fs::permissions(dir.path(), fs::perms::all);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed first, since a process that has given up root can no longer change
        // it. A test run without root skips this step.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        // The child starts with a copy of the parent's journal, so it needs its own mark.
        size_t mark = engine::journal().size();
        try {
            SettingsStore s(dir.path());
            ::_exit(4);  // opened a store it may not read
        } catch (const std::runtime_error& e) {
            // The first letter is left out so that both spellings match, capital or not.
            if (std::string(e.what()).find("ermission denied") == std::string::npos) ::_exit(5);
        }
        if (!only_aside_file(dir.path()).empty()) ::_exit(6);
        if (!rs_test::journal_texts(JournalKind::Error, mark).empty()) ::_exit(7);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: cannot drop root, 4: opened, 5: not a permission error, "
                                         "6: moved aside, 7: logged as damage";
    EXPECT_TRUE(only_aside_file(dir.path()).empty());
    // The owner gets access back so that the parent can open the store and see that the value was
    // not touched.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    SettingsStore s(dir.path());
    EXPECT_EQ(s.get_int("LevelOpen"), 3);
}

// On a full disk (here: no file may grow, as on a disk with no free block) a store that exists
// still opens and answers its values, and each set fails with an error instead of the start.
TEST(SettingsStore, AFullDiskStillReadsAndEachWriteFailsClearly) {
    rs_test::TempDir dir;
    {
        SettingsStore s(dir.path());
        s.set_int("LevelOpen", 4);
        s.set_string("gameid", "abc");
    }
    // Made before the fork, so the parent's destructor removes it; the child leaves by _exit and
    // runs none.
    rs_test::TempDir fresh;
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error and does not kill the
        // process. The limit is set in the child alone, so the parent can still write afterwards.
        struct rlimit none = {0, 0};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(2);
        try {
            SettingsStore s(dir.path());
            if (s.get_int("LevelOpen") != 4 || s.get_string("gameid") != "abc") ::_exit(3);
            try {
                s.set_int("LevelOpen", 5);
                ::_exit(4);
            } catch (const std::runtime_error& e) {
                // The message must name the key, so the caller can tell which setting was not
                // saved.
                if (std::string(e.what()).find("LevelOpen") == std::string::npos) ::_exit(5);
            }
            // The failed set must leave the old value readable, not the 5 it was given.
            if (s.get_int("LevelOpen") != 4) ::_exit(6);
            // An engine starts on it too, and reads the same.
            engine::EngineConfig config;
            config.data_dir = dir.path().string();
            // The engine opens the same folder while `s` is still open, so two stores read it at
            // once under the limit.
            engine::Engine e(config);
            if (engine::platform::prefs().get_int("LevelOpen") != 4) ::_exit(10);
            // No store yet: it starts empty, and sets fail the same way.
            SettingsStore empty(fresh.path());
            if (!empty.list().empty()) ::_exit(7);
            try {
                empty.set_int("k", 1);
                ::_exit(8);
            } catch (const std::runtime_error&) {
            }
        } catch (const std::exception&) {
            ::_exit(9);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: values not read, 4/8: a set succeeded, 5: unclear error, "
                                         "6: the failed set changed the value, 7: not empty, 9: cannot start, "
                                         "10: the engine reads another value";
    // Once there is room again, the store is as it was and takes sets.
    SettingsStore s(dir.path());
    EXPECT_EQ(s.get_int("LevelOpen"), 4);
    EXPECT_TRUE(s.aside_path().empty());
    // No expectation is needed: a set that fails throws, and gtest reports that as a failure.
    s.set_int("LevelOpen", 5);
}
