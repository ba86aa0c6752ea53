/*
 * Fixed Kazakh wording for the home page: tab names, script switch labels, and the messages and
 * dialog of the offline download. Several bundle messages are pieces of one sentence, so a change
 * to one has to be checked against the pieces it is joined with.
 */
#pragma once

#include <QString>

// The home page's own texts.
namespace HomeTexts {

inline const QString tabHome = QStringLiteral("Білім");
inline const QString tabMedia = QStringLiteral("Медия");
inline const QString tabAi = QStringLiteral("AI");
inline const QString tabProfile = QStringLiteral("Мен");

inline const QString refreshError = QStringLiteral("Кітаптарды жүктеу кезінде қате пайда болды");
inline const QString editorButton = QStringLiteral("Редактор");
inline const QString toZaze = QStringLiteral("Төте жазу");
inline const QString toCyrillic = QStringLiteral("Қалыпты жазу");

// The offline bundle.
inline const QString bundleChinaStarted = QStringLiteral("Қытай IP анықталды. Офлайн жүктеу автоматты басталды...");
inline const QString bundlePreparing = QStringLiteral("Офлайнға деректер дайындалуда...");
// Ends in a colon and a space like bundleDone, so the same tail with the counts fits after either.
inline const QString bundleChinaDone = QStringLiteral("Офлайн режимі автоматты қосылды: ");
inline const QString bundleDone = QStringLiteral("Басты бет дайын: ");
// Stands between two counts, with a space on both sides. After bundleDone, 12 images and 30
// thumbnails read "Басты бет дайын: 12 сурет және 30 мақала thumbnail кэшке сақталды".
inline const QString bundleImages = QStringLiteral(" сурет және ");
inline const QString bundleThumbnails = QStringLiteral(" мақала thumbnail кэшке сақталды");
inline const QString bundleError = QStringLiteral("Офлайн дайындау қатесі: ");
inline const QString bundleDialogTitle = QStringLiteral("Bookshelf офлайн жүктеу");
inline const QString bundleDialogText
    = QStringLiteral("Bookshelf-тегі барлық кітап мәтіні мен суреттерін де жүктеп аламыз ба?");
inline const QString bundleDialogLater = QStringLiteral("Кейін");
inline const QString bundleDialogYes = QStringLiteral("Иә, жүктеу");

// Book summaries.
inline const QString audioSummaryLabel = QStringLiteral("Аудио кітапбаян");
inline const QString videoSummaryLabel = QStringLiteral("Видео кітапбаян");

} // namespace HomeTexts
