// The persistent settings store: integers, floats and strings by key, in one SQLite file of the
// data folder. Reads come from an in-memory copy; every set is written through at once as its own
// committed transaction, so a process killed right after a set returns loses nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::platform {

enum class PrefType { Int, Float, String };

// "int", "float", "string": the names the command line and the scenario language use.
std::string_view pref_type_name(PrefType type);
std::optional<PrefType> pref_type_from_name(std::string_view name);

using PrefValue = std::variant<int32_t, float, std::string>;

PrefType pref_type_of(const PrefValue& value);
// Integers in decimal, floats in the shortest form that reads back the same, strings as they are.
std::string pref_value_text(const PrefValue& value);
// Parses `text` as a value of `type`; nullopt when it is not one (out of range, trailing junk).
std::optional<PrefValue> parse_pref_value(PrefType type, std::string_view text);

struct PrefEntry {
    std::string key;
    PrefValue value;
};

class SettingsStore {
  public:
    // Normal survives a killed process (WAL, synchronous NORMAL); Full also survives a power cut
    // at the cost of one fsync per set. Off never syncs: for a data folder that is deleted when
    // the run ends (scenario runs, tests), where a sync protects nothing and costs a disk wait.
    enum class Durability { Normal, Full, Off };

    static constexpr const char* kFileName = "prefs.sqlite";

    // Opens or creates <data_dir>/prefs.sqlite, creating the folder if needed. Throws
    // std::runtime_error when the folder cannot be created or written, or the file may not be
    // opened (permissions). A damaged file is renamed aside (see aside_path()), an error-log line
    // says so, and the store starts empty. When the disk cannot take a write (full, I/O errors),
    // the store starts from what the file holds, an error-log line says so, and every set throws
    // until a write goes through again (see unwritable()).
    explicit SettingsStore(std::filesystem::path data_dir, Durability durability = Durability::Normal);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A get of an absent key, or of a key holding another type, answers the default.
    int32_t get_int(std::string_view key, int32_t fallback = 0) const;
    float get_float(std::string_view key, float fallback = 0.f) const;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const;
    std::optional<PrefValue> get(std::string_view key) const;
    bool has(std::string_view key) const;

    // Each returns once the value is committed; throws std::runtime_error when the write fails,
    // in which case the store keeps the old value.
    void set_int(std::string_view key, int32_t value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);
    void set(std::string_view key, PrefValue value);
    // True when the key was there.
    bool remove(std::string_view key);
    void clear();

    // Every entry, ordered by key.
    std::vector<PrefEntry> list() const;

    Durability durability() const { return durability_; }
    void set_durability(Durability durability);
    const std::filesystem::path& file() const { return file_; }
    // Where a damaged file was moved at open; empty when none was.
    const std::filesystem::path& aside_path() const { return aside_; }
    // Why the store could not be opened for writing; empty while it can be written.
    std::string unwritable() const;

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Cache = std::unordered_map<std::string, PrefValue, Hash, std::equal_to<>>;

    void open_or_set_aside();
    void open_for_reading(const std::string& why);
    void reopen_for_writing(std::string_view what);
    void open_database();  // throws DamagedStore or std::runtime_error
    void close_database();
    void load_cache();
    void write(std::string_view key, const PrefValue& value);

    std::filesystem::path dir_;
    std::filesystem::path file_;
    std::filesystem::path aside_;
    std::string unwritable_;
    Durability durability_;
    mutable std::mutex mutex_;
    Cache cache_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
};

}  // namespace engine::platform
