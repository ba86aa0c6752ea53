// libFuzzer target for the stored values read back at start-up: the box file (read by the box store and by the
// preferences store) with the kind conversions of its values, and one content-cache file. The input is the box
// file up to its first NUL byte; after it, a cache file's name up to a line break and then its content.
// Promises: reading never fails; a conversion answers only for the kinds it reads; a write keeps every entry the
// store does not own exactly as it was and reads back as written; a cache file whose name decodes to a cache key
// and whose content is UTF-8 loads as that text, and a value the cache wrote loads back unchanged.
#include "app/storage/file_content_cache_store.h"
#include "app/storage/indexed_db_store.h"
#include "app/storage/kv_value.h"
#include "app/storage/shared_prefs_store.h"
#include "app/utils/json/json.h"
#include "engine/platform_preferences.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

using Value = nlohmann::ordered_json;

void checkConversions(const Value &value)
{
    const std::optional<QString> text = kv_value::asString(value);
    fuzz::check(text.has_value() == !value.is_null(), "every present value has a text form");
    const std::optional<qint64> integer = kv_value::asInt(value);
    if (value.is_number_integer() && !value.is_number_unsigned())
        fuzz::check(integer == value.get<qint64>(), "an integer reads as itself");
    fuzz::check(kv_value::asBool(value).has_value() == value.is_boolean(), "only a boolean reads as a boolean");
    kv_value::asDouble(value);
    const std::optional<QStringList> list = kv_value::asStringList(value);
    fuzz::check(list.has_value() == value.is_array(), "only a list reads as a list");
    if (list)
        fuzz::check(list->size() == qsizetype(value.size()), "a list keeps its length");
}

// The entries of a box file that belong to no one, as they stand in it.
std::map<std::string, Value> foreignEntries(const QByteArray &file)
{
    std::map<std::string, Value> entries;
    const Value root = Value::parse(file.begin(), file.end(), nullptr, false);
    if (!root.is_object())
        return entries;
    for (const auto &[name, value] : root.items()) {
        if (!name.starts_with(PlatformPreferences::kKeyPrefix))
            entries[name] = value;
    }
    return entries;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void checkBox(const QString &path, const QByteArray &input)
{
    PlatformPreferences box(path);
    IndexedDbStore store(path);
    for (const std::string &key : box.keys()) {
        checkConversions(box.get(key).value_or(Value()));
        const QString name = QString::fromStdString(key);
        fuzz::check(store.getString(name) == kv_value::asString(box.get(key).value_or(Value())),
            "the box store reads what the box holds");
    }
    const Value before = box.snapshot();
    if (!box.set("fuzz.probe", Value("written")))
        return;
    PlatformPreferences again(path);
    Value expected = before;
    expected["fuzz.probe"] = "written";
    // The box keeps its entries in no particular order.
    const auto unordered = [](const Value &value) { return nlohmann::json::parse(value.dump()); };
    fuzz::check(unordered(again.snapshot()) == unordered(expected), "a write reads back as written",
        QString::fromStdString(json::compact(again.snapshot())));
    if (QFile::exists(path + QStringLiteral(".bad")))
        return; // the file was unreadable and set aside: it owned nothing
    fuzz::check(foreignEntries(readFile(path)) == foreignEntries(input), "entries of no one are kept");
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    return decoder.hasError() ? std::nullopt : std::optional(text);
}

QCoro::Task<bool> keepLegacy(QStringList)
{
    co_return false;
}

void checkContentCache(const QString &boxPath, const QByteArray &name, const QByteArray &content)
{
    const QString folder = fuzz::scratchFolder() + QStringLiteral("/content_cache_v1");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // A name the file system cannot hold is no input for the cache.
    bool named = !name.isEmpty() && name.size() <= 200 && !name.contains('/') && !name.contains('\0');
    if (named) {
        QFile file(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".json"));
        named = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    FakeClock clock;
    PlatformPreferences platform(boxPath);
    auto preferences = std::make_shared<SharedPrefsStore>(platform);
    std::shared_ptr<FileContentCacheStore> store;
    try {
        store = runTask(clock, FileContentCacheStore::create(folder, keepLegacy, preferences));
    } catch (const std::runtime_error &) {
        fuzz::fail("the cache folder loads");
    }
    const std::optional<QString> key = strictUtf8(QByteArray::fromPercentEncoding(name));
    const std::optional<QString> value = strictUtf8(content);
    if (named && key && FileContentCacheStore::isFileContentCacheKey(*key) && value)
        fuzz::check(store->getString(*key) == *value, "a cache file loads as its text", *key);

    // A value the cache writes loads back unchanged, under any key.
    const QString written = QStringLiteral("article.cache.") + QString::fromUtf8(name);
    const QString text = QString::fromUtf8(content);
    try {
        if (!runTask(clock, store->setString(written, text)))
            return;
    } catch (const std::runtime_error &) {
        return; // a name the file system refuses, reported to the writer
    }
    const auto reopened = runTask(clock, FileContentCacheStore::create(folder, keepLegacy, preferences));
    fuzz::check(reopened->getString(written) == text, "a cached value loads back as written", written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QByteArray boxFile = nul < 0 ? input : input.left(nul);
    const QString boxPath = fuzz::scratchFolder() + QStringLiteral("/app_cache.box.json");
    QFile::remove(boxPath + QStringLiteral(".bad"));
    fuzz::writeScratchFile("app_cache.box.json", boxFile);
    checkBox(boxPath, boxFile);
    if (nul < 0)
        return 0;

    fuzz::writeScratchFile("app_cache.box.json", boxFile);
    const QByteArray cache = input.mid(nul + 1);
    const qsizetype lineEnd = cache.indexOf('\n');
    if (lineEnd > 0)
        checkContentCache(boxPath, cache.left(lineEnd), cache.mid(lineEnd + 1));
    return 0;
}
