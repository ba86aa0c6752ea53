/*
 * Reads a book from back-end JSON or from a database row, writes both forms, and derives changed
 * copies, a creation time and a displayable picture address. JSON reading looks each value up
 * through ordered lists of alternative keys. Some members are converted leniently, while others
 * must have the right kind, or a BookFormatError ends the read. Row reading converts without such
 * refusals, and rows carry neither the embedded category nor the slug and display name. Addresses
 * of pictures and covers pass through one sanitizing helper on every read.
 */
#include "app/models/books/book_model.h"

#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/models/books/book_format_error.h"
#include "app/models/books/book_value_rules.h"
#include "app/utils/books/book_slug.h"
#include "app/utils/text/content_text.h"

#include <initializer_list>

using contentText::member;
using Keys = std::initializer_list<const char *>;

namespace {

// In these lists the order is the priority: an earlier key wins over a later one. A Keys object is
// only a view of its array; the arrays of these constants live as long as the program, so passing
// the lists by value is cheap and valid.
const Keys kCategoryIdKeys
    = {"categoryId", "bookCategoryId", "BookCategoryId", "CategoryId", "category_id", "book_category_id"};
const Keys kCategoryKeys = {"category", "bookCategory", "BookCategory"};
const Keys kDisplayNameKeys = {"appDisplayName", "app_display_name", "displayName", "display_name"};
const Keys kSlugKeys = {"slug", "bookSlug", "book_slug", "urlSlug", "url_slug", "routeKey", "route_key"};
// Picture names come first and cover names last, with the reverse in kCoverKeys. Given "coverUrl"
// and "image", the thumbnail takes image and the cover takes coverUrl; given coverUrl alone, both
// take it. The overlap is partial: "image" alone leaves the cover without a value.
const Keys kThumbnailKeys = {"thumbnailUrl", "ThumbnailUrl", "thumbnailURL", "thumbnail_url", "thumbnailPath",
    "thumbnail_path", "thumbUrl", "thumb_url", "thumbPath", "thumb_path", "thumbnail", "imageUrl", "image_url",
    "imagePath", "image_path", "image", "coverUrl", "cover_url", "coverImageUrl", "cover_image_url", "coverMediaUrl",
    "cover_media_url", "posterUrl", "snapshotUrl", "previewImageUrl", "vodCoverUrl"};
const Keys kCoverKeys = {"coverUrl", "CoverUrl", "cover_url", "coverImageUrl", "cover_image_url", "coverMediaUrl",
    "cover_media_url", "coverPath", "cover_path", "cover", "bannerUrl", "banner_url", "thumbnailUrl", "thumbnail_url",
    "thumbUrl", "thumb_url", "imageUrl", "image_url", "posterUrl", "snapshotUrl", "previewImageUrl", "vodCoverUrl"};
// The segments path serves as the file address when neither of the first two keys has a value;
// fromDbMap has a similar fallback.
const Keys kFileKeys = {"fileUrl", "bookFileUrl", "bookSegmentsPath"};
const Keys kUpdatedKeys = {"updatedAt", "updatedAtUtc", "updated_at", "modifiedAt", "modified_at", "lastModifiedAt",
    "lastModifiedUtc", "version"};
const Keys kCreatedKeys
    = {"createdAt", "CreatedAt", "createdAtUtc", "created_at", "creatTime", "createtime", "create_time", "CreateTime",
        "createTime", "created_time", "createdTime", "createdDate", "createdOn", "creationTime"};
const Keys kPublishKeys = {"publishDate", "publishedAt", "published_at", "publicationDate", "publication_date"};
const Keys kDownloadDateKeys = {"lastDownloadDate", "lastDownloadedAt", "last_download_date", "downloadedAt"};

// Stops at the first non-null value even if it is blank or of an unexpected kind, where
// firstNonEmpty would go on. The pointer refers into the JSON passed in, so it must not outlive
// that object.
const ordered_json *firstPresent(const ordered_json &object, Keys keys)
{
    for (const char *key : keys) {
        const ordered_json &value = member(object, key);
        if (!value.is_null())
            return &value;
    }
    return nullptr;
}

// The trimmed text of the first key whose text form is not blank.
std::optional<QString> firstNonEmpty(const ordered_json &object, std::initializer_list<Keys> keyLists)
{
    // The lists are searched one after another, so a blank creation date does not hide a filled
    // publish date when both lists are given.
    for (const Keys &keys : keyLists) {
        for (const char *key : keys) {
            const std::optional<QString> text = bookValues::textOf(member(object, key));
            if (!text)
                continue;
            const QString trimmed = contentText::trimmed(*text);
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return std::nullopt;
}

QString kindName(const ordered_json &value)
{
    // The test for reals has to come first, because is_number is true for them too. Numbers are
    // named here since type_name calls every kind of number just "number".
    if (value.is_number_float())
        return QStringLiteral("real");
    if (value.is_number())
        return QStringLiteral("integer");
    return QString::fromLatin1(value.type_name());
}

[[noreturn]] void refuse(const char *key, const char *expected, const ordered_json &value)
{
    // The message names the member and the two kinds but leaves out the value, which keeps the
    // record's content out of the log.
    throw BookFormatError(QStringLiteral("book member \"%1\" must be %2, not %3")
                              .arg(QString::fromLatin1(key), QString::fromLatin1(expected), kindName(value)));
}

// Null is an accepted absence, but a number or a list is refused instead of being converted. The
// key serves only the error message.
std::optional<QString> strictText(const ordered_json &value, const char *key)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        refuse(key, "a text", value);
    return contentText::string(value);
}

std::optional<QString> textMember(const ordered_json &object, const char *key)
{
    return strictText(member(object, key), key);
}

qint64 strictInteger(const ordered_json &object, const char *key)
{
    const ordered_json &value = member(object, key);
    // A missing number reads as 0, so callers cannot tell it from a written zero; a value that is
    // no integer ends the whole read.
    if (value.is_null())
        return 0;
    const std::optional<qint64> integer = contentText::integer(value);
    if (!integer)
        refuse(key, "an integer", value);
    return *integer;
}

// A category identifier: empty and "null" (in any case) mean there is none.
std::optional<QString> categoryIdFrom(const ordered_json &value)
{
    const std::optional<QString> text = bookValues::textOf(value);
    if (!text)
        return std::nullopt;
    const QString trimmed = contentText::trimmed(*text);
    // A text "null" would otherwise pass for a real identifier: " NULL " is trimmed, matches in
    // any case and gives none.
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return trimmed;
}

const ordered_json *embeddedCategory(const ordered_json &object)
{
    for (const char *key : kCategoryKeys) {
        const ordered_json &value = member(object, key);
        // Values that are not objects are passed over: with a text under "category" and an object
        // under "bookCategory", the second is used.
        if (value.is_object())
            return &value;
    }
    return nullptr;
}

std::optional<QString> absoluteUrl(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // The result can be none even for a given text, when the sanitizer yields no address. Relative
    // paths are resolved against the primary base address, not the site origin used for book
    // cards.
    return sanitizeNetworkUrl(*text, ApiSettings::current().primaryBaseUrl, RelativeUrl::PrependBase);
}

// A JSON text holding a list of texts; anything else is no list.
QStringList decodePathList(const QString &text)
{
    try {
        const ordered_json list = contentText::parseJson(text);
        if (!list.is_array())
            return {};
        QStringList paths;
        for (const ordered_json &item : list) {
            // One item of another kind voids the whole list: ["a.png", 3] gives an empty list, not
            // a.png alone.
            if (!item.is_string())
                return {};
            paths += contentText::string(item);
        }
        return paths;
    } catch (const std::exception &) {
        // Text that fails to parse counts as an empty list, so a damaged value does not stop the
        // record from being read.
        return {};
    }
}

QStringList imagePathsFromJson(const ordered_json &value)
{
    // A real array is held to its type and a wrong item throws, while a text is decoded leniently
    // and gives an empty list on failure. Other kinds, null included, also give an empty list.
    if (value.is_array()) {
        QStringList paths;
        for (const ordered_json &item : value) {
            if (!item.is_string())
                refuse("imagePaths", "a list of texts", item);
            paths += contentText::string(item);
        }
        return paths;
    }
    if (value.is_string())
        return decodePathList(contentText::string(value));
    return {};
}

qint64 updatedMillis(const ordered_json &object)
{
    for (const Keys &keys : {kUpdatedKeys, kCreatedKeys, kPublishKeys}) {
        for (const char *key : keys) {
            // A value that yields no time does not end the search. A book without a usable update
            // time thus takes its creation time, then its publish date, and 0 only when none of
            // the keys gives one.
            if (const std::optional<qint64> millis = bookValues::bookMillis(member(object, key)))
                return *millis;
        }
    }
    return 0;
}

ordered_json pathList(const QStringList &paths)
{
    ordered_json list = ordered_json::array();
    for (const QString &path : paths)
        list.push_back(path);
    return list;
}

} // namespace

// Throws BookFormatError when a strictly typed member has the wrong kind, and lets an exception
// from the embedded category through, so a caller reading a list must handle failure per record.
// Identifier, names, slug and dates go through text conversion instead and accept more kinds.
BookModel BookModel::fromJson(const ordered_json &object, const QDateTime &readTime)
{
    BookModel book;
    const ordered_json *id = json::findAny(object, {"id", "Id"});
    // Any kind of value is accepted through its text form, so a numeric identifier works; a
    // missing one leaves the id empty and does not throw.
    book.id = id ? contentText::trimmed(contentText::textForm(*id)) : QString();
    book.title = textMember(object, "title").value_or(QString());

    const ordered_json *category = embeddedCategory(object);
    // The book's own key decides as soon as it is non-null, even if it then yields none:
    // {"categoryId": "null", "category": {"id": 5}} leaves categoryId without a value. The
    // embedded identifier is used only when all the own keys are absent or null.
    if (const ordered_json *categoryId = firstPresent(object, kCategoryIdKeys))
        book.categoryId = categoryIdFrom(*categoryId);
    else if (const ordered_json *embeddedId = category ? firstPresent(*category, {"id", "Id"}) : nullptr)
        book.categoryId = categoryIdFrom(*embeddedId);
    if (category)
        book.category = BookCategory::fromJson(*category, readTime);

    if (const ordered_json *displayName = firstPresent(object, kDisplayNameKeys)) {
        const QString trimmed = contentText::trimmed(contentText::textForm(*displayName));
        // A blank name leaves the field without a value, so the slug below is not derived from it.
        if (!trimmed.isEmpty())
            book.appDisplayName = trimmed;
    }
    // Has to follow the display name, which is the fallback source. A non-null slug key rules that
    // fallback out, whatever the extraction returns.
    if (const ordered_json *slug = firstPresent(object, kSlugKeys))
        book.slug = bookSlug::extractSlugLikeValue(*slug);
    else if (book.appDisplayName)
        book.slug = bookSlug::extractSlugLikeValue(*book.appDisplayName);

    // The first non-blank address is chosen before cleaning; if the sanitizer gives none for it,
    // no further key is tried.
    book.thumbnailUrl = absoluteUrl(firstNonEmpty(object, {kThumbnailKeys}));
    book.coverUrl = absoluteUrl(firstNonEmpty(object, {kCoverKeys}));
    book.localCoverPath = textMember(object, "localCoverPath");
    if (const ordered_json *file = firstPresent(object, kFileKeys))
        book.fileUrl = strictText(*file, "fileUrl");
    book.localFilePath = textMember(object, "localFilePath");
    book.updatedAt = updatedMillis(object);
    book.deleted = bookValues::deletedFlag(object);
    const ordered_json &active = member(object, "isActive");
    // A missing flag means the book is active; only a value that is present can switch it off.
    book.isActive = active.is_null() || bookValues::bookActiveFlag(active);
    book.author = textMember(object, "author").value_or(QString());
    // Kept as trimmed text, not parsed. The publish date fills in when no creation key has text,
    // so this field may hold a publish date.
    book.createdAt = firstNonEmpty(object, {kCreatedKeys, kPublishKeys}).value_or(QString());
    book.publishDate = firstNonEmpty(object, {kPublishKeys});
    book.bookSegmentsPath = textMember(object, "bookSegmentsPath");
    book.timelineJsonPath = textMember(object, "timelineJsonPath");
    book.audioBookPath = textMember(object, "audioBookPath");
    book.imagePaths = imagePathsFromJson(member(object, "imagePaths"));
    book.downloadStatus = strictInteger(object, "downloadStatus");
    book.readingStatus = strictInteger(object, "readingStatus");
    book.lastDownloadDate = firstNonEmpty(object, {kDownloadDateKeys});
    book.progressPercentage = strictInteger(object, "progressPercentage");
    book.lastReadDate = textMember(object, "lastReadDate");
    book.description = textMember(object, "description");
    const ordered_json &downloaded = member(object, "isDownloaded");
    if (!downloaded.is_null() && !downloaded.is_boolean())
        refuse("isDownloaded", "a boolean", downloaded);
    // The kind is tested before get, because converting a null to bool would throw; null therefore
    // reads as false.
    book.isDownloaded = downloaded.is_boolean() && downloaded.get<bool>();
    const ordered_json &progress = member(object, "readingProgress");
    if (!progress.is_null() && !progress.is_number())
        refuse("readingProgress", "a number", progress);
    // Integers pass as well, so a written 1 becomes 1.0; null gives 0.0.
    book.readingProgress = progress.is_number() ? progress.get<double>() : 0.0;
    return book;
}

ordered_json BookModel::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = id;
    object["title"] = title;
    object["categoryId"] = bookValues::optionalText(categoryId);
    object["category"] = category ? category->toJson() : ordered_json();
    object["slug"] = bookValues::optionalText(slug);
    object["appDisplayName"] = bookValues::optionalText(appDisplayName);
    object["thumbnailUrl"] = bookValues::optionalText(thumbnailUrl);
    object["coverUrl"] = bookValues::optionalText(coverUrl);
    object["localCoverPath"] = bookValues::optionalText(localCoverPath);
    object["fileUrl"] = bookValues::optionalText(fileUrl);
    object["localFilePath"] = bookValues::optionalText(localFilePath);
    object["updatedAt"] = updatedAt;
    object["deleted"] = deleted;
    object["isActive"] = isActive;
    // fromJson sets an author even when it is missing, so that is written as an empty text;
    // fromDbMap can leave it without a value, which is written as null.
    object["author"] = bookValues::optionalText(author);
    object["createdAt"] = createdAt;
    object["publishDate"] = bookValues::optionalText(publishDate);
    object["bookSegmentsPath"] = bookValues::optionalText(bookSegmentsPath);
    object["timelineJsonPath"] = bookValues::optionalText(timelineJsonPath);
    object["audioBookPath"] = bookValues::optionalText(audioBookPath);
    object["imagePaths"] = pathList(imagePaths);
    object["downloadStatus"] = downloadStatus;
    object["readingStatus"] = readingStatus;
    object["lastDownloadDate"] = bookValues::optionalText(lastDownloadDate);
    object["progressPercentage"] = progressPercentage;
    object["lastReadDate"] = bookValues::optionalText(lastReadDate);
    object["description"] = bookValues::optionalText(description);
    object["isDownloaded"] = isDownloaded;
    object["readingProgress"] = readingProgress;
    return object;
}

BookModel BookModel::fromDbMap(const ordered_json &row)
{
    // Columns are converted, not checked, so a number in a text column does not cause a refusal as
    // it can in fromJson. Integers that cannot be read become 0.
    const auto text = [&row](const char *column) { return bookValues::textOf(member(row, column)); };
    const auto integer
        = [&row](const char *column) { return bookValues::storedInteger(member(row, column)).value_or(0); };
    BookModel book;
    book.id = contentText::trimmed(text("id").value_or(QString()));
    book.title = text("title").value_or(QString());
    // The category object, slug and display name are not read, matching what toDbMap writes; they
    // keep their defaults, and only the identifier links the book to its category.
    book.categoryId = categoryIdFrom(member(row, "categoryId"));
    book.thumbnailUrl = absoluteUrl(text("thumbnailUrl"));
    book.coverUrl = absoluteUrl(text("coverUrl"));
    book.localCoverPath = text("localCoverPath");
    book.fileUrl = text("fileUrl");
    // Only a missing value triggers the fallback; an empty text in fileUrl is kept.
    if (!book.fileUrl)
        book.fileUrl = text("bookSegmentsPath");
    book.localFilePath = text("localFilePath");
    book.updatedAt = integer("updatedAt");
    book.deleted = bookValues::storedFlag(member(row, "deleted"), false);
    book.isActive = bookValues::storedFlag(member(row, "isActive"), true);
    book.author = text("author");
    book.createdAt = text("createdAt").value_or(QString());
    book.publishDate = text("publishDate");
    book.bookSegmentsPath = text("bookSegmentsPath");
    book.timelineJsonPath = text("timelineJsonPath");
    book.audioBookPath = text("audioBookPath");
    // toDbMap stores the list as JSON text. A real array is turned into text first so that it
    // follows the same rule: one wrong item gives an empty list, where fromJson would throw.
    const ordered_json &images = member(row, "imagePaths");
    if (images.is_string())
        book.imagePaths = decodePathList(contentText::string(images));
    else if (images.is_array())
        book.imagePaths = decodePathList(json::compactText(images));
    book.downloadStatus = integer("downloadStatus");
    book.readingStatus = integer("readingStatus");
    book.lastDownloadDate = text("lastDownloadDate");
    book.progressPercentage = integer("progressPercentage");
    book.lastReadDate = text("lastReadDate");
    book.description = text("description");
    book.isDownloaded = bookValues::storedFlag(member(row, "isDownloaded"), false);
    const ordered_json &progress = member(row, "readingProgress");
    // Progress may be stored as a number or as text; unreadable text gives 0.0, and other kinds
    // leave the field's default.
    if (progress.is_number())
        book.readingProgress = progress.get<double>();
    else if (progress.is_string())
        book.readingProgress = contentText::parseReal(contentText::string(progress)).value_or(0.0);
    return book;
}

ordered_json BookModel::toDbMap() const
{
    // Written out column by column instead of starting from toJson, because category, slug and
    // appDisplayName have no place in the row. A new stored field must be added here and in
    // fromDbMap, or it is lost on the way through the database.
    ordered_json row = ordered_json::object();
    row["id"] = id;
    row["title"] = title;
    row["categoryId"] = bookValues::optionalText(categoryId);
    row["thumbnailUrl"] = bookValues::optionalText(thumbnailUrl);
    row["coverUrl"] = bookValues::optionalText(coverUrl);
    row["localCoverPath"] = bookValues::optionalText(localCoverPath);
    row["fileUrl"] = bookValues::optionalText(fileUrl);
    row["localFilePath"] = bookValues::optionalText(localFilePath);
    row["updatedAt"] = updatedAt;
    row["deleted"] = deleted ? 1 : 0;
    row["isActive"] = isActive ? 1 : 0;
    row["author"] = bookValues::optionalText(author);
    row["createdAt"] = createdAt;
    row["publishDate"] = bookValues::optionalText(publishDate);
    row["bookSegmentsPath"] = bookValues::optionalText(bookSegmentsPath);
    row["timelineJsonPath"] = bookValues::optionalText(timelineJsonPath);
    row["audioBookPath"] = bookValues::optionalText(audioBookPath);
    // The whole list goes into one column as JSON text, which decodePathList reads back; an empty
    // list is stored as [].
    row["imagePaths"] = json::compact(pathList(imagePaths));
    row["downloadStatus"] = downloadStatus;
    row["readingStatus"] = readingStatus;
    row["lastDownloadDate"] = bookValues::optionalText(lastDownloadDate);
    row["progressPercentage"] = progressPercentage;
    row["lastReadDate"] = bookValues::optionalText(lastReadDate);
    row["description"] = bookValues::optionalText(description);
    row["isDownloaded"] = isDownloaded ? 1 : 0;
    row["readingProgress"] = readingProgress;
    return row;
}

BookModel BookModel::copyWith(const Changes &changes) const
{
    BookModel copy = *this;
    // A change without a value keeps the current field. The values are stored as given, without
    // sanitizing, and updatedAt is not advanced. The lambda is generic because the fields differ
    // in type.
    const auto replace = [](auto &field, const auto &change) {
        if (change)
            field = *change;
    };
    replace(copy.category, changes.category);
    replace(copy.coverUrl, changes.coverUrl);
    replace(copy.createdAt, changes.createdAt);
    replace(copy.fileUrl, changes.fileUrl);
    replace(copy.isDownloaded, changes.isDownloaded);
    replace(copy.lastDownloadDate, changes.lastDownloadDate);
    replace(copy.localCoverPath, changes.localCoverPath);
    replace(copy.localFilePath, changes.localFilePath);
    replace(copy.publishDate, changes.publishDate);
    replace(copy.readingProgress, changes.readingProgress);
    replace(copy.thumbnailUrl, changes.thumbnailUrl);
    return copy;
}

qint64 BookModel::createdDateMillis() const
{
    // Tries the creation text, then the publish date, then updatedAt, moving on when a text gives
    // no time. The texts are wrapped as JSON because bookMillis reads JSON values, so the same
    // rules apply as in updatedMillis.
    if (const std::optional<qint64> created = bookValues::bookMillis(ordered_json(createdAt)))
        return *created;
    if (publishDate) {
        if (const std::optional<qint64> published = bookValues::bookMillis(ordered_json(*publishDate)))
            return *published;
    }
    return updatedAt;
}

QString BookModel::getValidThumbnailUrl() const
{
    // An empty thumbnail counts as missing and the cover takes its place. The address is cleaned
    // again here since copyWith may have stored one that never went through the sanitizer; with no
    // usable address the result is an empty text.
    const std::optional<QString> source = thumbnailUrl && !thumbnailUrl->isEmpty() ? thumbnailUrl : coverUrl;
    return absoluteUrl(source).value_or(QString());
}
