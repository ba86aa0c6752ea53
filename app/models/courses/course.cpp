/*
 * Reads a course from the server's JSON and writes it back. Scalars are converted leniently by the
 * course_values helpers, while sections and lessons are read strictly and can make the whole read
 * throw. Artwork addresses pass through cleanUrl, which ContentPlayModel uses as well, and are
 * filled in from one another or from a media id when missing. Reading logs a refused course before
 * passing the exception on.
 */
#include "app/models/courses/course.h"

#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/models/courses/course_values.h"

#include <QDebug>

using namespace course_values;

namespace {

// A null QString stands for a missing text, and nullableText turns it back into JSON null. An
// empty but non-null text stays an empty text, so use isNull and not isEmpty to tell them apart.
QString textOrNull(const std::optional<QString> &text)
{
    return text ? *text : QString();
}

ordered_json nullableText(const QString &text)
{
    return text.isNull() ? ordered_json(nullptr) : ordered_json(text);
}

std::optional<double> realOf(const ordered_json &object, std::string_view key)
{
    // Going through the text form lets the number 4.5 and the text "4.5" give the same rating.
    const std::optional<QString> written = text(object, key);
    if (!written)
        return std::nullopt;
    bool ok = false;
    const double value = written->trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Only JSON arrays are read; anything else leaves the list missing, while a wrong element refuses the course.
template<typename T>
std::optional<QList<T>> arrayOf(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = member(object, key);
    if (!value || !value->is_array())
        return std::nullopt;
    // strictList looks the member up again by key; the test above only makes sure it is an array.
    // Its exception passes through readCourse up to fromJson.
    return strictList<T>(object, key);
}

Course readCourse(const ordered_json &object)
{
    Course course;
    course.courseId = text(object, "courseId").value_or(QString());
    course.title = text(object, "title").value_or(QString());
    course.description = textOrNull(text(object, "description"));
    course.shortDescription = textOrNull(text(object, "shortDescription"));
    // The two addresses borrow unevenly. A reply with only thumbnailUrl fills both, while one with
    // only coverUrl leaves the thumbnail empty.
    course.thumbnailUrl = Course::cleanUrl(textOfFirst(object, {"thumbnailUrl", "coverMediaUrl"}));
    course.coverUrl = Course::cleanUrl(textOfFirst(object, {"coverUrl", "coverMediaUrl", "thumbnailUrl"}));
    // The media id is a last resort, used only when both addresses are missing.
    if (!course.thumbnailUrl && !course.coverUrl) {
        const QString coverId = text(object, "coverMediaId").value_or(QString());
        if (!coverId.isEmpty()) {
            // The prefix brings its own leading slash, so the id "abc" gives the base followed by
            // /uploads/courses/thumbnails/abc.png.
            const QString url
                = ApiSettings::current().primaryBaseUrl + Course::kCoverPathPrefix + coverId + QStringLiteral(".png");
            course.thumbnailUrl = url;
            course.coverUrl = url;
        }
    }
    course.instructorName = text(object, "instructorName");
    course.isPublished = isTrue(object, "isPublished");
    course.categoryId = text(object, "categoryId");
    course.categoryName = text(object, "categoryName");
    course.studentCount = count(object, "studentCount");
    course.lessonCount = count(object, "lessonCount");
    course.duration = count(object, "duration");
    course.level = text(object, "level");
    course.rating = realOf(object, "rating");
    course.reviewCount = count(object, "reviewCount");
    course.isLiked = isTrue(object, "isLiked");
    course.isFavorited = isTrue(object, "isFavorited");
    course.sections = arrayOf<CourseSection>(object, "sections");
    course.standaloneContents = arrayOf<CourseContent>(object, "standaloneContents");
    // The second key is an alternative spelling for reading; toJson writes only the first.
    course.createdAt = timeOf(object, {"createdAt", "createdAtUtc"});
    course.updatedAt = timeOf(object, {"updatedAt", "updatedAtUtc"});
    course.enrollmentStartUtc = timeOf(object, {"enrollmentStartUtc"});
    course.enrollmentEndUtc = timeOf(object, {"enrollmentEndUtc"});
    course.requireEnrollmentApproval = isTrue(object, "requireEnrollmentApproval");
    course.hasEnrollmentPassword = isTrue(object, "hasEnrollmentPassword");
    return course;
}

} // namespace

Course Course::fromJson(const ordered_json &object)
{
    try {
        return readCourse(object);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Course] refused:" << error.what() << QString::fromStdString(json::compact(object));
        // A bare throw passes on the same exception, so the caller still sees its original type.
        throw;
    }
}

ordered_json Course::toJson() const
{
    ordered_json object = ordered_json::object();
    object["courseId"] = courseId;
    object["title"] = title;
    object["description"] = nullableText(description);
    object["shortDescription"] = nullableText(shortDescription);
    object["thumbnailUrl"] = orNull(thumbnailUrl);
    object["coverUrl"] = orNull(coverUrl);
    object["instructorName"] = orNull(instructorName);
    object["isPublished"] = isPublished;
    object["categoryId"] = orNull(categoryId);
    object["categoryName"] = orNull(categoryName);
    object["studentCount"] = orNull(studentCount);
    object["lessonCount"] = orNull(lessonCount);
    object["duration"] = orNull(duration);
    object["level"] = orNull(level);
    object["rating"] = orNull(rating);
    object["reviewCount"] = orNull(reviewCount);
    object["isLiked"] = isLiked;
    object["isFavorited"] = isFavorited;
    // A missing list is written as null, which arrayOf reads as missing again because it is not an
    // array.
    object["sections"] = listOrNull(sections);
    object["standaloneContents"] = listOrNull(standaloneContents);
    object["createdAt"] = orNull(createdAt);
    object["updatedAt"] = orNull(updatedAt);
    object["enrollmentStartUtc"] = orNull(enrollmentStartUtc);
    object["enrollmentEndUtc"] = orNull(enrollmentEndUtc);
    object["requireEnrollmentApproval"] = requireEnrollmentApproval;
    object["hasEnrollmentPassword"] = hasEnrollmentPassword;
    return object;
}

// The base is taken from the settings at each call. Addresses already stored in a course do not
// follow a later change of base, and toJson writes them as they were resolved.
std::optional<QString> Course::cleanUrl(const std::optional<QString> &url)
{
    if (!url)
        return std::nullopt;
    return sanitizeNetworkUrl(*url, ApiSettings::current().primaryBaseUrl, RelativeUrl::PrependBase);
}
