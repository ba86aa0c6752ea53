/*
 * Holds the Kazakh interface texts for editing a book as shared constants, plus one function for
 * the text that needs a number. Being inline, each constant is one object for all files that
 * include it. Names ending in Prefix mark texts that close with a space, so the caller appends the
 * detail directly.
 */
#pragma once

#include <QString>

// The texts of editing a book in the reader: the inline editor, deletions, replace, pictures, media and submitting.
namespace BookEditTexts {

using namespace Qt::StringLiterals;

inline const QString cancel = u"Болдырмау"_s;
inline const QString save = u"Сақтау"_s;
inline const QString emptyText = u"Мәтін бос болмауы керек"_s;
inline const QString segmentUpdated = u"Сегмент жаңартылды"_s;

inline const QString exitTitle = u"Өзгерістер сақталмады"_s;
inline const QString exitText = u"Кітаптағы өзгерістерді сақтап шығасыз ба?"_s;
// Worded differently from cancel above, so the two are not interchangeable.
inline const QString exitCancel = u"Бас тарту"_s;
inline const QString exitDiscard = u"Сақтамай шығу"_s;

inline const QString deleteTitle = u"Сегментті өшіру"_s;
inline const QString deleteText = u"Бұл сегментті өшіруді қалайсыз ба?"_s;
inline const QString no = u"Жоқ"_s;
inline const QString deleteAction = u"Өшіру"_s;

inline const QString bulkTitle = u"Көп мөлшерде өшіру"_s;
inline const QString bulkSelectedPrefix = u"Таңдалған: "_s;
inline const QString bulkNothingSelected = u"Өшіру үшін сегмент таңдаңыз"_s;
// "Таңдалған " + count + " сегментті өшіруді қалайсыз ба?"
inline QString bulkConfirmText(int count)
{
    // The number is written as plain digits without grouping, so 1200 stays "1200". A count of 0
    // is not treated specially; bulkNothingSelected is the separate text for an empty selection.
    return u"Таңдалған "_s + QString::number(count) + u" сегментті өшіруді қалайсыз ба?"_s;
}

inline const QString replaceLabel = u"Replace"_s;
inline const QString replaceFieldHint = u"Ауыстыратын мәтін"_s;
inline const QString replaceNeedsQuery = u"Алдымен іздеу сөзін енгізіңіз"_s;
inline const QString replaceSearchInCyrillic = u"Replace үшін қалыпты жазуда іздеңіз"_s;
inline const QString replaceNotFound = u"Бұл жолда ауыстыратын мәтін табылмады"_s;
inline const QString replaced = u"Жолдағы мәтін ауыстырылды"_s;

inline const QString upload = u"Upload"_s;
inline const QString pickImageTitle = u"Суретті таңдау"_s;
inline const QString imageFilter = u"Суреттер"_s;
inline const QString imageNameMissing = u"Бұл суреттің бастапқы атауы табылмады"_s;
inline const QString imageSaveFailedPrefix = u"Сақтау қатесі: "_s;
// Quotes the wording of submit below as literal text. If that label changes, this sentence has to
// change with it, or it will point the reader to a button that does not exist.
inline const QString mediaInserted = u"Медиа қосылды. Төмендегі \"Тапсыру\" батырмасын басыңыз"_s;

inline const QString submit = u"Тапсыру"_s;
inline const QString submitting = u"Жіберілуде..."_s;
inline const QString submitted = u"Өзгерістер жіберілді"_s;
inline const QString submitFailedPrefix = u"Тапсыру кезінде қателік: "_s;

} // namespace BookEditTexts
