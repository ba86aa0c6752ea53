/*
 * Puts known failure phrases from the book, download and reader texts into Kazakh by plain
 * substring replacement from one table. A retry text is taken apart first: its count moves into a
 * Kazakh sentence and its last failure goes through the same function again.
 */
#include "app/services/downloads/reader_facing_failure.h"

#include "app/services/books/book_service_texts.h"
#include "app/services/downloads/download_texts.h"
#include "app/services/reader/reader_texts.h"

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Built on first use: the texts it pairs are constants of other files.
const std::vector<std::pair<QString, QString>> &phrases()
{
    static const std::vector<std::pair<QString, QString>> pairs {
        {BookServiceTexts::noContent, u"Бұл кітаптың мазмұны әзірге жоқ"_s},
        {BookServiceTexts::deleteFailedPrefix, u"Кітапты өшіру сәтсіз аяқталды: "_s},
        {DownloadTexts::allAttemptsFailed, u"Жүктеудің барлық әрекеті сәтсіз аяқталды"_s},
        {DownloadTexts::emptyTimelineCreated, u"Бос уақыт белгілері файлы жасалды"_s},
        {DownloadTexts::downloadErrorPrefix, u"Жүктеу қатесі: "_s},
        {ReaderTexts::segmentsListMissing, u"Кітап файлында бөлімдер тізімі жоқ"_s},
    };
    return pairs;
}

} // namespace

QString readerFacingFailure(const QString &text)
{
    // "<retry prefix><n><attempts suffix><last failure>": the count and the last failure are kept.
    if (text.startsWith(BookServiceTexts::retryPrefix)) {
        const qsizetype suffix = text.indexOf(BookServiceTexts::attemptsSuffix, BookServiceTexts::retryPrefix.size());
        // Without the attempts suffix indexOf gives -1, and the whole text falls through to the
        // phrase table.
        if (suffix > 0) {
            const QString count = text.mid(BookServiceTexts::retryPrefix.size(),
                suffix - BookServiceTexts::retryPrefix.size());
            const QString last = text.mid(suffix + BookServiceTexts::attemptsSuffix.size());
            // The nested calls come to an end because suffix is above zero, which makes last
            // shorter than text.
            return u"Жүктеу %1 рет сәтсіз аяқталды: "_s.arg(count.trimmed()) + readerFacingFailure(last);
        }
    }
    QString shown = text;
    // Each pair works on the result of the pairs before it, so a phrase contained in a longer one
    // would have to stand after it in the table.
    for (const auto &[foreign, kazakh] : phrases())
        shown.replace(foreign, kazakh);
    return shown;
}
