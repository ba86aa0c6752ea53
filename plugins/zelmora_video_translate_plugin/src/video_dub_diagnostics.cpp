/*
 * Turns dubbing failures into text for two readers. For the user, a raw error is mapped to a known
 * text, passed on if it is short and plain, or swapped for the fallback. For a trace line the text
 * is kept, but addresses, paths and tokens in it are replaced. Both routes share one set of
 * compiled patterns: the first only tests them, the second replaces with them. Thrown failures are
 * unpacked to a message first and then take the same route as plain strings.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_diagnostics.h"

#include "app/config/api_config.h"
#include "app/config/installed_sanitizers.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/text/ecma_regex.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

struct AddressPatterns {
    EcmaRegex numericUrl {uR"(https?:\/\/(?:\d{1,3}\.){3}\d{1,3}(?::\d{1,5})?)", u"gi"};
    EcmaRegex bareIpv4 {
        uR"((?<![\d.])(?:25[0-5]|2[0-4]\d|1?\d?\d)(?:\.(?:25[0-5]|2[0-4]\d|1?\d?\d)){3}(?::\d{1,5})?(?![\d.]))", u"g"};
    // Needs at least one component below the listed root: /tmp alone stays, /tmp/a.wav matches. A
    // root right after a letter or digit is skipped, so the /home in example/home/x is not taken
    // for a path.
    EcmaRegex unixPath {
        uR"((?<![A-Za-z0-9])\/(?:Users|home|app|var|opt|srv|tmp|usr\/local)(?:\/[^\s"'<>:,;]+)+)", u"gi"};
    // Spaces are allowed inside the path, so a match runs to a quote, an angle bracket or the end
    // of the line and takes any words after the path with it.
    EcmaRegex windowsPath {
        uR"((?<![A-Za-z0-9])[A-Z]:\\(?:Users|Windows|Program Files|inetpub|app)\\[^\r\n"'<>]+)", u"gi"};
    EcmaRegex bearer {uR"((Authorization\s*[:=]\s*Bearer\s+)[^\s,;]+)", u"gi"};
    // Group 1 holds the field name and separator so that a replacement can put them back:
    // "password=abc, next" becomes "password=[redacted], next".
    EcmaRegex secretField {
        uR"(((?:access[_-]?token|auth[_-]?token|refresh[_-]?token|password|pwd)\s*[:=]\s*)[^\s,;]+)", u"gi"};
};

const AddressPatterns &patterns()
{
    // Compiled on first use and kept for the rest of the run; a function-local static is
    // initialised once even when threads race to it.
    static const AddressPatterns compiled;
    return compiled;
}

// The comparison is case-sensitive, so callers pass lowercased text and the words must be written
// in lower case.
bool containsAny(const QString &text, std::initializer_list<QStringView> words)
{
    for (const QStringView word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

constexpr qsizetype kMaxUserTextLength = 320;
constexpr qsizetype kMaxDiagnosticLength = 1000;

} // namespace

QString sanitizeVideoDubError(const std::optional<QString> &error, const QString &fallback)
{
    const QString otherwise = fallback.isEmpty() ? VideoDubTexts::processingFailed : fallback;
    const QString text = error.value_or(QString()).trimmed();
    if (text.isEmpty())
        return otherwise;
    const QString lower = text.toLower();
    // The provider texts are matched before the address, markup and length checks, so a long
    // provider message with an address in it still gets its specific text.
    if (containsAny(lower, {u"api key not valid", u"gemini api error: badrequest", u"gemini api key not configured"}))
        return VideoDubTexts::apiKeyInvalid;
    // Both a model word and a refusal are required; a bare "permission denied" goes on to the
    // checks below.
    if (containsAny(lower, {u"gemini", u"model", u"модел"})
        && containsAny(lower,
            {u"permission denied", u"does not have access", u"not allowed to use", u"not authorized to use",
                u"рұқсат жоқ", u"доступа к модели нет"}))
        return VideoDubTexts::modelUnavailable;
    if (containsAny(lower, {u"gemini tts error: toomanyrequests", u"gemini api error: toomanyrequests"}))
        return VideoDubTexts::quotaExhausted;
    const AddressPatterns &found = patterns();
    // One match rejects the whole message; nothing is masked here, unlike in the diagnostic text.
    if (found.numericUrl.test(text) || found.bareIpv4.test(text) || found.unixPath.test(text)
        || found.windowsPath.test(text))
        return otherwise;
    // "exception:" also catches the prefix that the overload below puts before a library failure,
    // which is how such failures end in the fallback.
    if (containsAny(lower,
            {u"<html", u"<!doctype", u"stack trace", u"missingpluginexception", u"platformexception",
                u"no implementation found", u"exception:", u"connection string"}))
        return otherwise;
    // A text of exactly 320 characters still passes; 321 gives the fallback.
    if (text.size() > kMaxUserTextLength)
        return otherwise;
    return text;
}

QString sanitizeVideoDubError(std::exception_ptr error, const QString &fallback)
{
    // Rethrowing a null exception_ptr is undefined, so null is handled as an absent message.
    if (!error)
        return sanitizeVideoDubError(std::optional<QString>(), fallback);
    try {
        std::rethrow_exception(error);
    } catch (const UserError &failure) {
        return sanitizeVideoDubError(failure.message(), fallback);
    } catch (const std::exception &failure) {
        // Library and platform failures are technical texts, as their type name in front of them shows.
        return sanitizeVideoDubError(u"Exception: "_s + QString::fromUtf8(failure.what()), fallback);
    } catch (...) {
        return sanitizeVideoDubError(std::optional<QString>(), fallback);
    }
}

QString sanitizeVideoDubDiagnosticText(const QString &text, const QString &apiBase)
{
    QString line = text.trimmed();
    if (line.isEmpty())
        return line;
    const AddressPatterns &found = patterns();
    QString base = apiBase.isEmpty() ? ApiConfig::instance().primaryBaseUrl() : apiBase;
    // Trailing slashes go because the rest of the URL brings its own: with base "B/", a matched
    // address followed by "/v1" becomes "B/v1", not "B//v1".
    while (base.endsWith(u'/'))
        base.chop(1);
    line = found.numericUrl.replace(line, [&base](const EcmaRegex::Match &) { return base; });
    line = found.bareIpv4.replace(line, u"[server]");
    line = found.unixPath.replace(line, u"[local path]");
    line = found.windowsPath.replace(line, u"[local path]");
    line = found.bearer.replace(line, u"$1[redacted]");
    line = found.secretField.replace(line, u"$1[redacted]");
    // Cutting comes last, so a token lying across the limit is replaced whole. A cut line is 1000
    // characters plus the ellipsis.
    if (line.size() > kMaxDiagnosticLength)
        line = line.left(kMaxDiagnosticLength) + u'…';
    return line;
}

QString videoDubLogError(const QString &label, std::exception_ptr error)
{
    QString detail;
    try {
        // A null pointer skips the throw and leaves the detail empty, while an object of an
        // unrelated type is logged as "unknown".
        if (error)
            std::rethrow_exception(error);
    } catch (const UserError &failure) {
        detail = failure.message();
    } catch (const std::exception &failure) {
        detail = QString::fromUtf8(failure.what());
    } catch (...) {
        detail = u"unknown"_s;
    }
    return label + u": error="_s + sanitizeVideoDubDiagnosticText(detail);
}

QString videoDubSeconds(double seconds)
{
    return QString::number(seconds, 'f', 3);
}

QString videoDubShortId(const QString &id)
{
    const QString trimmed = id.trimmed();
    return trimmed.size() <= 8 ? trimmed : trimmed.left(8);
}

QString videoDubDescribeFile(const QString &label, const QString &path, const QString &displayName)
{
    const QFileInfo file(path);
    const QString folder = QDir::cleanPath(file.absolutePath());
    QString kind = u"other"_s;
    // The temporary folder is tested first, so it wins if it lies inside the documents folder. The
    // folder itself is not printed, only its kind.
    if (folder.startsWith(QDir::cleanPath(QDir::tempPath())))
        kind = u"temporary"_s;
    else if (folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)))
        kind = u"documents"_s;
    const QString name = displayName.isEmpty() ? file.fileName() : displayName;
    return label + u": name="_s + sanitizeVideoDubDiagnosticText(name) + u" ext="_s + file.suffix().toLower()
        + u" exists="_s + (file.exists() ? u"true"_s : u"false"_s) + u" size="_s + QString::number(file.size())
        + u" kind="_s + kind;
}

// Works on its own copy, so the texts are replaced without changing a timeline the caller keeps.
VideoDubTimeline videoDubShownTimeline(VideoDubTimeline timeline)
{
    timeline.summary = sanitizePotentialUserVisibleText(timeline.summary);
    for (DubSegment &segment : timeline.segments) {
        segment.sourceText = sanitizePotentialUserVisibleText(segment.sourceText);
        segment.translatedText = sanitizePotentialUserVisibleText(segment.translatedText);
    }
    return timeline;
}
