/*
 * Edits the map that PlatformPreferences::update hands in, translating application keys to stored
 * names on the way. It works on a reference, takes no lock and writes no file; it only records in
 * m_changed whether update has something to write.
 */
#include "engine/preferences_batch.h"

#include "engine/platform_preferences.h"

PreferencesBatch::PreferencesBatch(std::map<std::string, Value> &entries)
    : m_entries(entries)
{
}

std::optional<PreferencesBatch::Value> PreferencesBatch::get(const std::string &key) const
{
    const auto found = m_entries.find(PlatformPreferences::storedName(key));
    if (found == m_entries.end())
        return std::nullopt;
    return found->second;
}

bool PreferencesBatch::set(const std::string &key, Value value)
{
    // The key is converted to a JSON string for the second test, which checks its UTF-8.
    if (!PlatformPreferences::isStorable(value) || !PlatformPreferences::isStorable(key))
        return false;
    // Integers are kept signed: a parser reads 5 as unsigned, a writer gives int64.
    if (value.is_number_unsigned())
        value = static_cast<std::int64_t>(value.get<std::uint64_t>());
    m_entries[PlatformPreferences::storedName(key)] = std::move(value);
    // Set even when the new value equals the old one, so that case is written too.
    m_changed = true;
    return true;
}

void PreferencesBatch::remove(const std::string &key)
{
    // An absent key erases nothing and so causes no write.
    if (m_entries.erase(PlatformPreferences::storedName(key)) > 0)
        m_changed = true;
}

std::vector<std::string> PreferencesBatch::keys() const
{
    std::vector<std::string> result;
    const std::string_view prefix = PlatformPreferences::kKeyPrefix;
    // The map is sorted, so names with the prefix stand together: start at the first possible one
    // and stop at the first without it.
    for (auto it = m_entries.lower_bound(std::string(prefix)); it != m_entries.end(); ++it) {
        if (!it->first.starts_with(prefix))
            break;
        result.push_back(it->first.substr(prefix.size()));
    }
    return result;
}
