/*
 * Turns snapshot text into JSON objects and documents back into text, including a lighter home
 * form for the preview. Decoding throws on bad input, and the off-thread variant wraps it to
 * return the error as a value. The light form is made by rebuilding the book and article lists
 * without their heavy fields, leaving the rest of the document alone.
 */
#include "app/services/offline_snapshots/snapshot_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace {

// Lower-cased names of the heavy fields the preview leaves out.
constexpr std::array<std::string_view, 4> kHeavyBookFields {
    "imagepaths", "imagepathsstring", "userbooks", "description"};
// Names are lower-cased but underscores stay, so contentJson and content_json need an entry each.
constexpr std::array<std::string_view, 6> kHeavyArticleFields {
    "contentjson", "content_json", "content", "body", "contenttags", "content_tags"};
constexpr std::array<const char *, 4> kArticleLists {
    "articles", "authorArticles", "storyArticles", "currentAffairsArticles"};

// A field that is absent or not an array is left alone; elements that are not objects are dropped
// from the rebuilt list.
template<size_t N>
void stripList(ordered_json &document, const char *field, const std::array<std::string_view, N> &heavy)
{
    const auto found = document.find(field);
    if (found == document.end() || !found->is_array())
        return;
    ordered_json light = ordered_json::array();
    for (ordered_json &element : *found) {
        if (!element.is_object())
            continue;
        ordered_json kept = ordered_json::object();
        for (auto member = element.begin(); member != element.end(); ++member) {
            std::string lower = member.key();
            // The cast matters because std::tolower is undefined for negative char values, which
            // UTF-8 bytes can be.
            for (char &c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            // Values are moved out of the old element, which is harmless because the whole list is
            // replaced afterwards.
            if (std::find(heavy.begin(), heavy.end(), lower) == heavy.end())
                kept[member.key()] = std::move(member.value());
        }
        light.push_back(std::move(kept));
    }
    *found = std::move(light);
}

} // namespace

namespace snapshotCodec {

ordered_json decodeDocument(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::optional<ordered_json> value = json::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!value)
        throw std::runtime_error("the snapshot is not JSON");
    if (!value->is_object())
        throw std::runtime_error("the snapshot is not a JSON object");
    return std::move(*value);
}

Decoded decodeOffThread(const QString &text)
{
    try {
        return Decoded {decodeDocument(text), {}};
    } catch (const std::exception &error) {
        return Decoded {std::nullopt, QString::fromUtf8(error.what())};
    }
}

ordered_json homePreviewForm(ordered_json document)
{
    if (!document.is_object())
        return document;
    stripList(document, "books", kHeavyBookFields);
    for (const char *field : kArticleLists)
        stripList(document, field, kHeavyArticleFields);
    return document;
}

// homePreviewForm takes its document by value, so stripping works on a copy and the caller's
// document stays complete.
EncodedHome encodeHome(const ordered_json &document)
{
    return EncodedHome {json::compactText(document), json::compactText(homePreviewForm(document))};
}

} // namespace snapshotCodec
