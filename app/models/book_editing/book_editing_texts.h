/*
 * Holds the interface texts of the PDF export, the Word export and the saving of a page as a
 * picture, as constants shared by all files that include them. Several repeat numbers that
 * DocumentExportOptions defines, so a change there has to be carried over here by hand. Texts
 * ending in a colon and a space are meant to be continued by the caller.
 */
#pragma once

#include <QString>

// The texts of the book exports and their options dialog.
namespace BookEditingTexts {

using namespace Qt::StringLiterals;

// This text and the four below report margin input that cannot be used;
// DocumentExportOptions::validate returns those four.
inline const QString fillAllMargins = u"Барлық margin мәнін санмен толтырыңыз"_s;
// States the limits 0 and 10 that validate checks.
inline const QString marginRange = u"Margin 0 мен 10 см аралығында болуы керек"_s;
inline const QString topBottomTooLarge = u"Жоғарғы және төменгі margin тым үлкен"_s;
inline const QString oddMarginsTooLarge = u"Тақ бет margin-дары тым үлкен"_s;
inline const QString evenMarginsTooLarge = u"Жұп бет margin-дары тым үлкен"_s;

inline const QString pdfExport = u"PDF экспорт"_s;
inline const QString pdfButtonTooltip = u"Кітапты PDF етіп шығару"_s;
inline const QString pageFormat = u"Бет форматы"_s;
inline const QString monochrome = u"Ақ-қара / түссіз"_s;
inline const QString monochromeHint = u"Түстер қараға жақын сұр реңкке ауысады."_s;
// Spells out rightToLeftDefault: odd pages 2.5 right and 2 left, even pages 2.5 left and 2 right.
inline const QString defaultsRightToLeft
    = u"Әдепкі margin: тақ бет оң 2.5 см, сол 2 см; жұп бет сол 2.5 см, оң 2 см."_s;
// Spells out the member defaults of DocumentExportOptions, which leftToRightDefault returns
// unchanged.
inline const QString defaultsLeftToRight
    = u"Әдепкі margin: тақ бет сол 2.5 см, оң 2 см; жұп бет оң 2.5 см, сол 2 см."_s;
inline const QString topMargin = u"Жоғарғы margin"_s;
inline const QString bottomMargin = u"Төменгі margin"_s;
inline const QString oddPage = u"Тақ бет"_s;
inline const QString evenPage = u"Жұп бет"_s;
inline const QString leftMargin = u"Сол жақ margin"_s;
inline const QString rightMargin = u"Оң жақ margin"_s;
// BookEditTexts has a cancel of its own with the same wording. Changing one leaves the other as it
// is, and a file that opens both namespaces must qualify the name.
inline const QString cancel = u"Болдырмау"_s;
inline const QString centimetres = u"см"_s;

inline const QString leaveBulkMode = u"PDF шығару алдында көптік таңдау режимінен шығыңыз"_s;
inline const QString noContent = u"PDF шығару үшін кітап мазмұны жоқ"_s;
inline const QString exportFailed = u"PDF шығару қатесі: "_s;
inline const QString nothingToExport = u"PDF-ке қосатын мазмұн табылмады"_s;
inline const QString saved = u"PDF сақталды: "_s;
inline const QString notSavedAutomatically = u"PDF автоматты сақталмады, бөлісу мәзірі ашылды"_s;

inline const QString docxExport = u"Word экспорт"_s;
inline const QString docxButtonTooltip = u"Кітапты Word етіп шығару"_s;
inline const QString docxLeaveBulkMode = u"Word шығару алдында көптік таңдау режимінен шығыңыз"_s;
inline const QString docxNoContent = u"Word шығару үшін кітап мазмұны жоқ"_s;
inline const QString docxExportFailed = u"Word шығару қатесі: "_s;
// The word "Exception: " is part of this text and of the two below, unlike the PDF counterpart
// nothingToExport. Anything that compares or joins these texts has to expect it.
inline const QString docxNothingToExport = u"Exception: Word-қа қосатын мазмұн табылмады"_s;
inline const QString docxNotPacked = u"Exception: Word файлын жинақтау мүмкін болмады"_s;
inline const QString docxNotSaved = u"Exception: Word файлын автоматты сақтау мүмкін болмады"_s;
inline const QString docxSaved = u"Word сақталды: "_s;

inline const QString pageImageTooltip = u"Ағымдағы бетті сурет етіп сақтау"_s;
inline const QString pageImagePermissionRefused = u"Галереяға сақтауға рұқсат берілмеді"_s;
inline const QString pageImageNoArea = u"Скриншот аймағы табылмады"_s;
inline const QString pageImageCaptureFailed = u"Скриншот алу сәтсіз"_s;
// A phrase in the dative, "to the Downloads folder", not a full sentence.
inline const QString pageImageDownloads = u"Downloads қалтасына"_s;
inline const QString pageImageNotReady = u"Кітап мазмұны дайын емес"_s;
inline const QString pageImageNoViewport = u"Экран өлшемін оқу мүмкін болмады"_s;
inline const QString pageImageSaveError = u"Сақтау қатесі: "_s;

} // namespace BookEditingTexts
