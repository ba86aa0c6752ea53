#pragma once

#include "engine/preferences_batch.h"

#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The platform preferences store: one per process, shared by the host (which removes legacy content keys) and App
// (whose key-value store is built on it). Two objects writing one file would lose each other's updates, so both
// sides use instance(). Thread-safe: every operation holds one mutex; reads answer from memory; every change is
// written to the file (temporary name, flush, rename) before the call returns.
//
// The file is a JSON object. Each application key is stored under kKeyPrefix followed by the key; entries without
// the prefix belong to no one here and are kept exactly as they are. Values are of five kinds: string, 64-bit
// integer, boolean, finite double, list of strings.
class PlatformPreferences {
public:
    using Value = nlohmann::ordered_json;

    static constexpr std::string_view kKeyPrefix = "zelmora.";
    // The name an application key is stored under.
    static std::string storedName(const std::string &key) { return std::string(kKeyPrefix) + key; }

    // The process's store, in defaultFilePath(), made on first use.
    static PlatformPreferences &instance();
    // preferences.json in the application's config folder.
    static QString defaultFilePath();

    // Reads the file when it exists. A file that does not parse is moved aside to "<file>.bad" and the store starts
    // empty, so that the next write does not fail on it for ever.
    explicit PlatformPreferences(QString filePath);
    PlatformPreferences(const PlatformPreferences &) = delete;
    PlatformPreferences &operator=(const PlatformPreferences &) = delete;

    const QString &filePath() const { return m_filePath; }

    std::optional<Value> get(const std::string &key) const;
    // False, and nothing changes, when the value is of no storable kind, the key is not valid UTF-8 or the file
    // cannot be written. Writes flush to disk before returning: callers on the UI thread may prefer a worker.
    bool set(const std::string &key, Value value);
    // False, and nothing changes, when the file cannot be written. An absent key is no error.
    bool remove(const std::string &key);
    // Removes every present key of the list with one write.
    bool removeKeys(const std::vector<std::string> &keys);
    // Every application key, without the prefix.
    std::vector<std::string> keys() const;
    // Every application entry, as one JSON object keyed without the prefix.
    Value snapshot() const;
    // Runs change under the lock and writes once when it changed anything. False, and nothing changes, when the
    // file cannot be written.
    bool update(const std::function<void(PreferencesBatch &)> &change);
    // Reads the file again (another process may have written it). False, and memory stays, when it does not parse.
    bool reload();

    static bool isStorable(const Value &value);

private:
    enum class LoadResult { Loaded, Missing, Unreadable, Corrupt };
    LoadResult load(std::map<std::string, Value> &entries) const;
    bool write(const std::map<std::string, Value> &entries) const;

    QString m_filePath;
    mutable std::mutex m_mutex;
    std::map<std::string, Value> m_entries; // full stored names, prefix included
};
