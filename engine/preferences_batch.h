#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// A change of several preferences made under one lock and written once (PlatformPreferences::update). Keys are the
// application's keys, without the store's prefix. Valid only inside the update that handed it out.
class PreferencesBatch {
public:
    using Value = nlohmann::ordered_json;

    std::optional<Value> get(const std::string &key) const;
    // False, and nothing changes, when the value is not of a storable kind or the key is not valid UTF-8.
    bool set(const std::string &key, Value value);
    void remove(const std::string &key);
    std::vector<std::string> keys() const;

private:
    friend class PlatformPreferences;
    explicit PreferencesBatch(std::map<std::string, Value> &entries);

    std::map<std::string, Value> &m_entries;
    bool m_changed = false;
};
