/*
 * Gives a download progress record its text form and its hash. The file-local helpers turn each
 * kind of field into text, and toString joins them in a fixed order. The hash covers the same
 * fields and has to agree with the record's equality: equal records must hash alike.
 */
#include "app/models/downloads/download_progress.h"

#include <QHashFunctions>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// A real as the record's text form writes it: the shortest form that reads back, with ".0" on whole numbers.
QString realText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers come out without a point, so 1.0 arrives as "1" and leaves as "1.0". 0.5,
    // exponent forms, infinities and NaN are left alone, since a suffix would spoil them.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf") && !text.contains(u"nan"))
        text += u".0"_s;
    return text;
}

template<typename T>
QString optionalText(const std::optional<T> &value)
{
    if (!value)
        return u"null"_s;
    // The branch must be chosen at compile time, because QString::number has no overload for a
    // QString.
    if constexpr (std::is_same_v<T, QString>)
        return *value;
    else
        return QString::number(*value);
}

QString boolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

} // namespace

QString DownloadProgress::toString() const
{
    return u"DownloadProgress{progress: "_s + realText(progress) + u", isComplete: "_s + boolText(isComplete)
        + u", hasError: "_s + boolText(hasError) + u", errorMessage: "_s + optionalText(errorMessage)
        + u", bytesDownloaded: "_s + optionalText(bytesDownloaded) + u", totalBytes: "_s + optionalText(totalBytes)
        + u"}"_s;
}

size_t qHash(const DownloadProgress &value, size_t seed)
{
    // 0.0 and -0.0 are equal, so they must hash alike.
    const double progress = value.progress == 0.0 ? 0.0 : value.progress;
    // Unset values are replaced by an empty text or -1, and the has_value flags tell them apart
    // from a real empty text or a real -1.
    return qHashMulti(seed, progress, value.isComplete, value.hasError, value.errorMessage.value_or(QString()),
        value.errorMessage.has_value(), value.bytesDownloaded.value_or(-1), value.bytesDownloaded.has_value(),
        value.totalBytes.value_or(-1), value.totalBytes.has_value());
}
