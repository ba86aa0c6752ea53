#include "app/services/reader/reader_document.h"

#include "app/models/segments/segment_format_error.h"
#include "app/services/reader/reader_texts.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

namespace {

qint64 sortKeyOf(const ordered_json &entry)
{
    if (!entry.is_object())
        return 0;
    const auto found = entry.find("index");
    if (found == entry.end() || !found->is_number_integer())
        return 0;
    return found->get<qint64>();
}

} // namespace

ReaderDocument ReaderDocument::parse(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        throw BrokenReaderDocument(ReaderTexts::invalidSize);
    // Strict: a malformed sequence anywhere, strings included, refuses the document.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // decoding runs only when the result is taken
    if (decoder.hasError())
        throw BrokenReaderDocument(ReaderTexts::invalidEncoding);
    std::optional<ordered_json> decoded = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!decoded)
        throw BrokenReaderDocument(ReaderTexts::invalidJson);

    ReaderDocument document;
    document.root = std::move(*decoded);
    ordered_json *list = nullptr;
    if (document.root.is_array()) {
        list = &document.root;
    } else if (document.root.is_object()) {
        const auto found = document.root.find("segments");
        if (found != document.root.end() && found->is_array())
            list = &*found;
    }
    if (!list)
        throw BrokenReaderDocument(ReaderTexts::segmentsListMissing);

    // Stable, so entries with equal numbers (all those without one) keep the order the author gave them.
    std::stable_sort(list->begin(), list->end(),
        [](const ordered_json &left, const ordered_json &right) { return sortKeyOf(left) < sortKeyOf(right); });
    for (const ordered_json &entry : *list) {
        if (!entry.is_object())
            continue;
        try {
            document.segments.append(Segment::fromJson(entry));
        } catch (const SegmentFormatError &error) {
            throw BrokenReaderDocument(error.description());
        }
        document.segmentMaps.push_back(entry);
    }
    return document;
}

ReaderDocument ReaderDocument::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BrokenReaderDocument(file.errorString());
    if (file.size() > kMaxBytes)
        throw BrokenReaderDocument(ReaderTexts::invalidSize);
    // One byte past the limit is enough to see a file that grew after the size check.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    return parse(bytes);
}
