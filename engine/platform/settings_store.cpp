#include "engine/platform/settings_store.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/core/log.h"

namespace engine::platform {
namespace fs = std::filesystem;

namespace {

// The file holds something that is not our store (or cannot be read at all): set it aside.
struct DamagedStore : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The store cannot be read or written for a reason outside the file: a full disk, an I/O error.
struct StoreIoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool is_io_code(int rc) { return (rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_FULL; }

// Opening, creating, setting aside and the last close of a store happen under an exclusive lock
// of its folder, one process at a time. SQLite's busy wait does not cover a store that another
// process is creating (its switch to WAL, its first table), nor one whose last connection is
// closing: without the lock, processes starting together on a new folder fail with "database is
// locked" at once.
class FolderLock {
  public:
    explicit FolderLock(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // A folder that cannot be opened for the lock (an unusual file system) goes unlocked: the
        // open below then reports what is wrong, as it would have without the lock.
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_;
};

bool is_damage_code(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_CANTOPEN:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void fail(sqlite3* db, int rc, std::string_view what) {
    std::string msg = fmt::format("{}: {}", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (is_damage_code(rc)) throw DamagedStore(msg);
    if (is_io_code(rc)) throw StoreIoError(msg);
    throw std::runtime_error(msg);
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        if (is_damage_code(rc)) throw DamagedStore(msg);
        if (is_io_code(rc)) throw StoreIoError(fmt::format("settings store: {}", msg));
        throw std::runtime_error(fmt::format("settings store: {}", msg));
    }
}

// First column of the first row of a pragma, or "" when it gives none.
std::string pragma_text(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, "settings store");
    std::string out;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        if (auto* t = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(t);
    } else if (rc != SQLITE_DONE) {
        sqlite3_finalize(st);
        fail(db, rc, "settings store");
    }
    sqlite3_finalize(st);
    return out;
}

const char* synchronous_pragma(SettingsStore::Durability d) {
    switch (d) {
        case SettingsStore::Durability::Full: return "PRAGMA synchronous=FULL";
        case SettingsStore::Durability::Off: return "PRAGMA synchronous=OFF";
        case SettingsStore::Durability::Normal: break;
    }
    return "PRAGMA synchronous=NORMAL";
}

void ensure_writable_folder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw std::runtime_error(
            fmt::format("cannot create the data folder {}: {}", dir.string(), ec.message()));
    if (!fs::is_directory(dir, ec))
        throw std::runtime_error(fmt::format("the data folder {} is not a folder", dir.string()));
    // A probe file, because permission bits say nothing for root or a read-only mount.
    std::string probe = (dir / ".write-test-XXXXXX").string();
    int fd = ::mkstemp(probe.data());
    if (fd < 0)
        throw std::runtime_error(
            fmt::format("the data folder {} cannot be written: {}", dir.string(), std::strerror(errno)));
    ::close(fd);
    ::unlink(probe.c_str());
}

fs::path free_aside_name(const fs::path& file) {
    auto stamp = fmt::format("{:%Y%m%d-%H%M%S}",
                             std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    fs::path base = file;
    base += ".damaged-" + stamp;
    fs::path candidate = base;
    for (int n = 2; fs::exists(fs::symlink_status(candidate)); ++n) {
        candidate = base;
        candidate += fmt::format("-{}", n);
    }
    return candidate;
}

}  // namespace

std::string_view pref_type_name(PrefType type) {
    switch (type) {
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
        case PrefType::String:
            return "string";
    }
    return "?";
}

std::optional<PrefType> pref_type_from_name(std::string_view name) {
    if (name == "int") return PrefType::Int;
    if (name == "float") return PrefType::Float;
    if (name == "string") return PrefType::String;
    return std::nullopt;
}

PrefType pref_type_of(const PrefValue& value) { return static_cast<PrefType>(value.index()); }

std::string pref_value_text(const PrefValue& value) {
    if (auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&value)) {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, *f);
        return std::string(buf, res.ptr);
    }
    return std::get<std::string>(value);
}

std::optional<PrefValue> parse_pref_value(PrefType type, std::string_view text) {
    const char* end = text.data() + text.size();
    switch (type) {
        case PrefType::Int: {
            int32_t v = 0;
            auto res = std::from_chars(text.data(), end, v);
            if (res.ec != std::errc{} || res.ptr != end) return std::nullopt;
            return v;
        }
        case PrefType::Float: {
            float v = 0;
            auto res = std::from_chars(text.data(), end, v);
            if (res.ec != std::errc{} || res.ptr != end) return std::nullopt;
            return v;
        }
        case PrefType::String:
            return std::string(text);
    }
    return std::nullopt;
}

SettingsStore::SettingsStore(fs::path data_dir, Durability durability)
    : dir_(std::move(data_dir)), durability_(durability) {
    ensure_writable_folder(dir_);
    file_ = dir_ / kFileName;
    FolderLock lock(dir_);
    open_or_set_aside();
}

SettingsStore::~SettingsStore() {
    FolderLock lock(dir_);
    close_database();
}

void SettingsStore::open_or_set_aside() {
    try {
        open_database();
        return;
    } catch (const StoreIoError& e) {
        open_for_reading(e.what());
        return;
    } catch (const DamagedStore& e) {
        close_database();
        cache_.clear();
        if (!fs::exists(fs::symlink_status(file_)))
            throw std::runtime_error(
                fmt::format("cannot open the settings store {}: {}", file_.string(), e.what()));
        aside_ = free_aside_name(file_);
        std::error_code ec;
        fs::rename(file_, aside_, ec);
        if (ec)
            throw std::runtime_error(
                fmt::format("settings store {} is unreadable ({}) and cannot be moved aside: {}",
                            file_.string(), e.what(), ec.message()));
        // The journal files belong to the damaged file; they go with it.
        for (const char* suffix : {"-wal", "-shm"}) {
            fs::path from = file_, to = aside_;
            from += suffix;
            to += suffix;
            if (fs::exists(fs::symlink_status(from))) fs::rename(from, to, ec);
        }
        log::errorf(
            "settings store {} is damaged or unreadable ({}); moved it to {} and started with an empty store",
            file_.string(), e.what(), aside_.string());
    }
    try {
        open_database();  // a new, empty file; a failure now is not the old file's fault
    } catch (const StoreIoError& e) {
        open_for_reading(e.what());
    }
}

// The disk takes no writes. An exclusive lock keeps SQLite's index of the WAL in memory, so the
// values are read without the shared-memory file that a full disk cannot grow; the connection is
// closed again at once, so that other processes are not locked out.
void SettingsStore::open_for_reading(const std::string& why) {
    close_database();
    cache_.clear();
    unwritable_ = why;
    if (fs::exists(file_)) {
        try {
            int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc != SQLITE_OK) fail(db_, rc, "cannot open the settings store");
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_busy_timeout(db_, 5000);
            exec(db_, "PRAGMA locking_mode=EXCLUSIVE");
            if (!pragma_text(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'").empty())
                load_cache();
        } catch (const std::exception& e) {
            cache_.clear();
            unwritable_ += fmt::format("; its values cannot be read either: {}", e.what());
        }
        close_database();
    }
    log::errorf("settings store {} cannot be written ({}); started with the values it holds, and sets fail "
                "until it can be written",
                file_.string(), unwritable_);
}

void SettingsStore::reopen_for_writing(std::string_view what) {
    if (db_) return;
    try {
        FolderLock lock(dir_);
        open_database();
        unwritable_.clear();
    } catch (const std::exception& e) {
        close_database();
        throw std::runtime_error(fmt::format("cannot {}: the settings store {} cannot be written: {}", what,
                                             file_.string(), e.what()));
    }
}

std::string SettingsStore::unwritable() const {
    std::lock_guard lock(mutex_);
    return unwritable_;
}

void SettingsStore::open_database() {
    // A file this process may not open is a permission problem to report, not damage to move.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path p = file_;
        p += suffix;
        const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        else if (errno == EACCES || errno == EPERM)
            throw std::runtime_error(
                fmt::format("cannot open the settings store {}: {}", p.string(), std::strerror(errno)));
    }
    int rc = sqlite3_open_v2(file_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) fail(db_, rc, "cannot open the settings store");
    sqlite3_extended_result_codes(db_, 1);
    // Another process (the `prefs` command beside a running game) may hold the write lock briefly.
    sqlite3_busy_timeout(db_, 5000);

    // Look before writing anything, so that a file set aside is kept exactly as it was found.
    std::string check = pragma_text(db_, "PRAGMA quick_check");
    if (check != "ok") {
        std::replace(check.begin(), check.end(), '\n', ' ');
        throw DamagedStore(check.empty() ? "integrity check gave no answer" : check);
    }
    if (!pragma_text(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'").empty()) {
        sqlite3_stmt* probe = nullptr;
        rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) throw DamagedStore(sqlite3_errmsg(db_));  // a "prefs" table of another shape
    }

    // A file without a page holds nothing to protect: its switch to WAL (a rollback-journalled
    // write of the header) and the table are written without syncing, and one checkpoint at the
    // store's own level then makes both durable before the first set. An existing file is switched
    // (if it is not in WAL mode yet) at SQLite's default level, FULL.
    const bool fresh = pragma_text(db_, "PRAGMA page_count") == "0";
    if (fresh) exec(db_, "PRAGMA synchronous=OFF");
    std::string mode = pragma_text(db_, "PRAGMA journal_mode=WAL");
    if (mode != "wal")
        throw std::runtime_error(fmt::format("settings store: cannot use WAL mode (got \"{}\")", mode));
    if (!fresh) exec(db_, synchronous_pragma(durability_));
    exec(db_,
         "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT "
         "ROWID");
    if (fresh) {
        exec(db_, synchronous_pragma(durability_));
        std::string done = pragma_text(db_, "PRAGMA wal_checkpoint(PASSIVE)");
        if (done != "0") throw std::runtime_error("settings store: cannot write the new store to its file");
    }

    rc = sqlite3_prepare_v3(db_,
                            "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                            -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc != SQLITE_OK) throw DamagedStore(sqlite3_errmsg(db_));
    rc = sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &delete_,
                            nullptr);
    if (rc != SQLITE_OK) throw DamagedStore(sqlite3_errmsg(db_));
    load_cache();
}

void SettingsStore::load_cache() {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) throw DamagedStore(sqlite3_errmsg(db_));
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        const auto* type_text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        auto type = pref_type_from_name(type_text ? type_text : "");
        int storage = sqlite3_column_type(st, 2);
        std::optional<PrefValue> value;
        if (type == PrefType::Int && storage == SQLITE_INTEGER) {
            int64_t v = sqlite3_column_int64(st, 2);
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                value = static_cast<int32_t>(v);
        } else if (type == PrefType::Float && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            value = static_cast<float>(sqlite3_column_double(st, 2));
        } else if (type == PrefType::Float && storage == SQLITE_NULL) {
            value = std::numeric_limits<float>::quiet_NaN();  // SQLite keeps a NaN as NULL
        } else if (type == PrefType::String && storage == SQLITE_TEXT) {
            value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                static_cast<size_t>(sqlite3_column_bytes(st, 2)));
        }
        if (value)
            cache_.insert_or_assign(std::move(key), std::move(*value));
        else
            log::errorf("settings store {}: ignoring key \"{}\", whose stored value is not a valid {}",
                        file_.string(), key, type_text ? type_text : "value");
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) fail(db_, rc, "settings store");
}

void SettingsStore::close_database() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    upsert_ = delete_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SettingsStore::write(std::string_view key, const PrefValue& value) {
    constexpr size_t kMaxBytes = static_cast<size_t>(std::numeric_limits<int>::max());
    const auto* text = std::get_if<std::string>(&value);
    if (key.size() > kMaxBytes || (text && text->size() > kMaxBytes))
        throw std::runtime_error(fmt::format("cannot store setting: key or value too long"));
    sqlite3_stmt* st = upsert_;
    auto type = pref_type_name(pref_type_of(value));
    int rc = sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(st, 2, type.data(), static_cast<int>(type.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK) {
        if (auto* i = std::get_if<int32_t>(&value)) {
            rc = sqlite3_bind_int(st, 3, *i);
        } else if (auto* f = std::get_if<float>(&value)) {
            rc = sqlite3_bind_double(st, 3, *f);
        } else {
            rc = sqlite3_bind_text(st, 3, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        }
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(fmt::format("cannot store setting \"{}\": {}", key, sqlite3_errstr(rc)));
}

int32_t SettingsStore::get_int(std::string_view key, int32_t fallback) const {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(key);
    if (it == cache_.end()) return fallback;
    auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : fallback;
}

float SettingsStore::get_float(std::string_view key, float fallback) const {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(key);
    if (it == cache_.end()) return fallback;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string SettingsStore::get_string(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(key);
    if (it != cache_.end())
        if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

std::optional<PrefValue> SettingsStore::get(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(key);
    if (it == cache_.end()) return std::nullopt;
    return it->second;
}

bool SettingsStore::has(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return cache_.find(key) != cache_.end();
}

void SettingsStore::set_int(std::string_view key, int32_t value) { set(key, value); }
void SettingsStore::set_float(std::string_view key, float value) { set(key, value); }
void SettingsStore::set_string(std::string_view key, std::string_view value) { set(key, std::string(value)); }

void SettingsStore::set(std::string_view key, PrefValue value) {
    std::lock_guard lock(mutex_);
    reopen_for_writing(fmt::format("store setting \"{}\"", key));
    write(key, value);
    auto it = cache_.find(key);
    if (it != cache_.end())
        it->second = std::move(value);
    else
        cache_.emplace(std::string(key), std::move(value));
}

bool SettingsStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (key.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    reopen_for_writing(fmt::format("delete setting \"{}\"", key));
    // Deleted on disk even when not cached: a row whose value could not be read is removable too.
    int rc = sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_step(delete_);
    sqlite3_reset(delete_);
    sqlite3_clear_bindings(delete_);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(fmt::format("cannot delete setting \"{}\": {}", key, sqlite3_errstr(rc)));
    bool on_disk = sqlite3_changes(db_) > 0;
    auto it = cache_.find(key);
    if (it == cache_.end()) return on_disk;
    cache_.erase(it);
    return true;
}

void SettingsStore::clear() {
    std::lock_guard lock(mutex_);
    reopen_for_writing("clear the settings");
    exec(db_, "DELETE FROM prefs");
    cache_.clear();
}

std::vector<PrefEntry> SettingsStore::list() const {
    std::vector<PrefEntry> out;
    {
        std::lock_guard lock(mutex_);
        out.reserve(cache_.size());
        for (const auto& [k, v] : cache_) out.push_back({k, v});
    }
    std::sort(out.begin(), out.end(), [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
    return out;
}

void SettingsStore::set_durability(Durability durability) {
    std::lock_guard lock(mutex_);
    if (db_) exec(db_, synchronous_pragma(durability));
    durability_ = durability;  // applied by the next open otherwise
}

}  // namespace engine::platform
