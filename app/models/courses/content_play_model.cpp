/*
 * Finds the play address in a lesson reply whose layout is not fixed. The well-known top-level
 * keys are tried first, and only when none holds text is the whole reply searched in depth. The
 * result is made absolute by Course::cleanUrl, and the copied reply stays available in raw.
 */
#include "app/models/courses/content_play_model.h"

#include "app/models/courses/course.h"

#include <vector>

namespace {

// Matches parts of a key in any letter case, so "play" is found in "vodPlayInfo" and also in
// "display".
bool keyHasAny(const std::string &key, std::initializer_list<std::string_view> words)
{
    const QString lower = QString::fromStdString(key).toLower();
    for (const std::string_view word : words)
        if (lower.contains(QLatin1StringView(word.data(), qsizetype(word.size()))))
            return true;
    return false;
}

} // namespace

ContentPlayModel ContentPlayModel::fromJson(const ordered_json &object)
{
    ContentPlayModel model;
    // A reply that is not an object leaves raw an empty object, and playUrl then stays empty.
    if (object.is_object())
        for (const auto &[key, value] : object.items())
            model.raw[key] = value;
    std::optional<QString> found;
    // The order of this list decides, not the order in the reply. The text need not start with
    // "http", so a relative path is accepted here.
    for (const char *key : {"playUrl", "playURL", "vodPlayUrl", "vodPlayURL", "url", "streamUrl"}) {
        const auto entry = model.raw.find(key);
        if (entry == model.raw.end() || !entry->is_string())
            continue;
        const QString text = QString::fromStdString(entry->get_ref<const std::string &>()).trimmed();
        if (!text.isEmpty()) {
            found = text;
            break;
        }
    }
    if (!found)
        found = findUrlRecursively(model.raw);
    model.playUrl = Course::cleanUrl(found);
    return model;
}

std::optional<QString> ContentPlayModel::findUrlRecursively(const ordered_json &value)
{
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get_ref<const std::string &>()).trimmed();
        if (!text.startsWith(u"http"))
            return std::nullopt;
        std::optional<QString> cleaned = Course::cleanUrl(text);
        return cleaned && !cleaned->isEmpty() ? cleaned : std::nullopt;
    }
    if (value.is_array()) {
        for (const ordered_json &item : value)
            if (std::optional<QString> found = findUrlRecursively(item))
                return found;
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;
    // An entry that gave nothing gives nothing again in a later pass: each is searched once, so nesting costs
    // no more than the size of the reply.
    std::vector<bool> searched(value.size(), false);
    const auto pass = [&](auto matches) -> std::optional<QString> {
        size_t index = 0;
        for (const auto &[key, child] : value.items()) {
            // The position advances before any skip, so it names the same entry in each pass.
            const size_t at = index++;
            if (searched[at] || !matches(key))
                continue;
            searched[at] = true;
            if (std::optional<QString> found = findUrlRecursively(child))
                return found;
        }
        return std::nullopt;
    };
    if (auto found = pass([](const std::string &key) { return keyHasAny(key, {"play", "source"}); }))
        return found;
    if (auto found = pass([](const std::string &key) { return keyHasAny(key, {"url", "path"}); }))
        return found;
    return pass([](const std::string &) { return true; });
}
