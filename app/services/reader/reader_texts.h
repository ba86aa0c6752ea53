#pragma once

#include <QString>

// User texts of the book reader.
namespace ReaderTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString contentNotFound = u"Кітап мазмұны табылмады"_s;
inline const QString invalidSize = u"Кітап көлемі жарамсыз."_s;
// Kept as the content format's own message: readers and logs compare it.
inline const QString segmentsListMissing = u"无法找到segments数组"_s;
inline const QString invalidEncoding = u"Кітап файлы UTF-8 мәтіні емес."_s;
inline const QString invalidJson = u"Кітап файлы JSON пішімінде емес."_s;
inline const QString readErrorPrefix = u"Кітапты оқуда қателік: "_s;
inline const QString openFailedPrefix = u"Кітапты ашу мүмкін болмады.\n\n"_s;
inline const QString imageServerUnreachable = u"Сурет серверіне қосылу мүмкін болмады"_s;
inline const QString submitInProgress = u"Өзгерістер жіберіліп жатыр, күте тұрыңыз"_s;
inline const QString loading = u"Кітап жүктелуде…"_s;
inline const QString back = u"Артқа"_s;
inline const QString segmentCount = u"Бөлімдер саны: %1"_s;
inline const QString edit = u"Өзгерту"_s;
inline const QString replaceImage = u"Суретті ауыстыру"_s;
inline const QString deleteSegment = u"Өшіру"_s;
inline const QString bulkDelete = u"Көп мөлшерде өшіру"_s;
inline const QString copy = u"Көшіру"_s;
inline const QString underline = u"Астын сызу"_s;
inline const QString removeUnderline = u"Астын сызуды алып тастау"_s;
inline const QString textCopied = u"Мәтін көшірілді"_s;
inline const QString segmentsSaveFailedPrefix = u"Сегменттерді сақтау кезінде қателік: "_s;
inline const QString upload = u"Upload"_s;

} // namespace ReaderTexts
