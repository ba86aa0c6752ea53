/*
 * Keeps the preferences in a map in memory and mirrors each change to a JSON file. Reads look only
 * at the map, under the mutex. Changes all go through update, which edits a copy by way of a
 * PreferencesBatch, writes the copy to disk and only then makes it the current map, so memory
 * never runs ahead of the file. The constructor and reload fill the map through load, which tells
 * a missing file from an unreadable or corrupt one.
 */
#include "engine/platform_preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <limits>

namespace {

bool isValidUtf8(const std::string &text)
{
    // With its default error handler, dump throws on invalid UTF-8, so it serves here as the
    // check; its output is not needed.
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception &) {
        return false;
    }
}

} // namespace

PlatformPreferences &PlatformPreferences::instance()
{
    // One object per process: App binds to the program's copy of this function, so both sides get this one.
    static PlatformPreferences store(defaultFilePath());
    return store;
}

QString PlatformPreferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.json");
}

PlatformPreferences::PlatformPreferences(QString filePath)
    : m_filePath(std::move(filePath))
{
    if (load(m_entries) == LoadResult::Corrupt) {
        const QString aside = m_filePath + QStringLiteral(".bad");
        // QFile::rename does not overwrite an existing file, so an older ".bad" file has to go
        // first.
        QFile::remove(aside);
        QFile::rename(m_filePath, aside);
        qWarning("[Preferences] unreadable preferences file moved aside to %s", qPrintable(aside));
    }
}

bool PlatformPreferences::isStorable(const Value &value)
{
    switch (value.type()) {
    case Value::value_t::string:
        return isValidUtf8(value.get_ref<const std::string &>());
    case Value::value_t::boolean:
    case Value::value_t::number_integer:
        return true;
    case Value::value_t::number_unsigned:
        // Integers are stored as int64, so 9223372036854775807 is accepted and the next number up
        // is refused; converted, it would turn negative.
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    case Value::value_t::number_float:
        // JSON has no NaN or infinity: such a value would come back as null.
        return std::isfinite(value.get<double>());
    case Value::value_t::array:
        // One element that is not a valid string refuses the whole list: ["a", 1] fails, while an
        // empty list passes.
        for (const Value &element : value)
            if (!element.is_string() || !isValidUtf8(element.get_ref<const std::string &>()))
                return false;
        return true;
    default:
        return false;
    }
}

std::optional<PlatformPreferences::Value> PlatformPreferences::get(const std::string &key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(storedName(key));
    if (found == m_entries.end())
        return std::nullopt;
    return found->second;
}

bool PlatformPreferences::set(const std::string &key, Value value)
{
    // Both flags are needed: when the batch refuses the value nothing changes, and update then
    // returns true without writing.
    bool stored = false;
    const bool written = update([&](PreferencesBatch &batch) { stored = batch.set(key, std::move(value)); });
    return stored && written;
}

bool PlatformPreferences::remove(const std::string &key)
{
    return removeKeys({key});
}

bool PlatformPreferences::removeKeys(const std::vector<std::string> &keys)
{
    return update([&keys](PreferencesBatch &batch) {
        for (const std::string &key : keys)
            batch.remove(key);
    });
}

std::vector<std::string> PlatformPreferences::keys() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> result;
    const std::string_view prefix = kKeyPrefix;
    // Entries without the prefix share the map but are not application keys, so they are left out.
    for (const auto &entry : m_entries)
        if (entry.first.starts_with(prefix))
            result.push_back(entry.first.substr(prefix.size()));
    return result;
}

PlatformPreferences::Value PlatformPreferences::snapshot() const
{
    std::lock_guard lock(m_mutex);
    Value result = Value::object();
    const std::string_view prefix = kKeyPrefix;
    for (const auto &[name, value] : m_entries)
        if (name.starts_with(prefix))
            result[name.substr(prefix.size())] = value;
    return result;
}

bool PlatformPreferences::update(const std::function<void(PreferencesBatch &)> &change)
{
    // The mutex is not recursive and is held while change runs, so change must work through its
    // batch; calling this store's get or set from inside it would lock the mutex a second time.
    std::lock_guard lock(m_mutex);
    // Working on a copy means that a failed write, or an exception from change, leaves the current
    // entries untouched.
    std::map<std::string, Value> changed = m_entries;
    PreferencesBatch batch(changed);
    change(batch);
    // Removing absent keys or having a value refused does not set the flag, so such an update
    // costs no disk write and counts as success.
    if (!batch.m_changed)
        return true;
    if (!write(changed))
        return false;
    m_entries = std::move(changed);
    return true;
}

bool PlatformPreferences::reload()
{
    std::lock_guard lock(m_mutex);
    std::map<std::string, Value> entries;
    switch (load(entries)) {
    case LoadResult::Loaded:
        m_entries = std::move(entries);
        return true;
    case LoadResult::Missing:
        // A missing file counts as an empty store, not as a failure.
        m_entries.clear();
        return true;
    case LoadResult::Unreadable:
    case LoadResult::Corrupt:
        break;
    }
    return false;
}

PlatformPreferences::LoadResult PlatformPreferences::load(std::map<std::string, Value> &entries) const
{
    QFile file(m_filePath);
    if (!file.exists())
        return LoadResult::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    const QByteArray bytes = file.readAll();
    // The last argument turns parse exceptions off: bad JSON gives a discarded value, which is not
    // an object. An empty file or a top-level array ends up as Corrupt in the same way.
    const Value root = Value::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!root.is_object())
        return LoadResult::Corrupt;
    for (const auto &[name, value] : root.items()) {
        // The parser reads a plain 5 as unsigned, while PreferencesBatch::set keeps integers
        // signed; converting here gives both sources the same type. Unsigned numbers above the
        // int64 maximum stay as they are.
        Value &entry = entries[name] = value;
        if (entry.is_number_unsigned() && isStorable(entry))
            entry = static_cast<std::int64_t>(entry.get<std::uint64_t>());
    }
    return LoadResult::Loaded;
}

bool PlatformPreferences::write(const std::map<std::string, Value> &entries) const
{
    // Written entry by entry: the names are unique already, and building one ordered object would search it for
    // each name.
    std::string text = "{";
    for (const auto &[name, value] : entries) {
        // A size of 1 means that only the opening brace is there, so the first entry gets no
        // comma. Two entries give a brace, a line for each with a comma after the first, and a
        // closing brace.
        text += text.size() == 1 ? "\n\t" : ",\n\t";
        // The replace handler puts a replacement character for invalid UTF-8 instead of throwing
        // in the middle of a write.
        text += Value(name).dump(-1, ' ', false, Value::error_handler_t::replace);
        text += ": ";
        text += value.dump(-1, ' ', false, Value::error_handler_t::replace);
    }
    text += "\n}\n";
    // QSaveFile does not create folders, so the parent must exist before the file is opened.
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return false;
    // QSaveFile writes a temporary file beside the target, flushes it to disk and renames it over the target.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // After a short write the temporary file is dropped and the previous preferences file stays as
    // it was.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return false;
    }
    // The target is replaced only here, so the result of the commit decides whether the change
    // counts as saved.
    return file.commit();
}
