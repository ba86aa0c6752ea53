/*
 * Gathers the Kazakh wording of the author profile screen, with a helper that appends a count to a
 * label. The profile controller takes its error texts, tab labels, stat labels and media labels
 * from here, so an edit to one of those changes what its getters return.
 */
#pragma once

#include <QString>

// The author profile screen's texts.
namespace AuthorProfileTexts {

inline const QString loadFailed = QStringLiteral("Автор деректерін жүктеу мүмкін болмады.");
inline const QString mediaFailed = QStringLiteral("Медианы жүктеу мүмкін болмады.");
inline const QString retry = QStringLiteral("Қайта көру");
inline const QString refresh = QStringLiteral("Жаңалау");
inline const QString allTab = QStringLiteral("Барлығы");
inline const QString worksTitle = QStringLiteral("Шығармалары");
inline const QString biographyTab = QStringLiteral("Өмірбаяны");
inline const QString booksStat = QStringLiteral("Кітаптары");
inline const QString storiesStat = QStringLiteral("Әңгімелері");
inline const QString materialsStat = QStringLiteral("Материалдар");
inline const QString mediaStat = QStringLiteral("Медиа");
// The leading space belongs to the text: it is the tail of a sentence, so whatever is put before
// it needs no space of its own.
inline const QString worksSubtitleEnd = QStringLiteral(" қаламынан туған кітаптар мен әңгімелер");
inline const QString noWorks = QStringLiteral("Бұл автордың өз атымен сақталған жеке кітабы табылмады. Төменнен "
                                              "өмірбаяны мен зерттеу материалдарын оқи аласыз.");
inline const QString biographyTitle = QStringLiteral("Өмірбаяны және шығармашылық жолы");
inline const QString biographySubtitle = QStringLiteral("Энциклопедиялық деректер мен өмір кезеңдері");
inline const QString mediaSubtitle = QStringLiteral("Авторға қатысты аудио мен видео");
inline const QString materialsSubtitleEnd = QStringLiteral(" жазған және автор туралы материалдар");
inline const QString emptySection = QStringLiteral("Бұл бөлімге материал әлі қосылмаған.");
inline const QString encyclopediaPage = QStringLiteral("Уикипедия беті ↗");
inline const QString audio = QStringLiteral("Аудио");
// Also the label for media whose type is not recognised, since the controller tests only for
// audio.
inline const QString video = QStringLiteral("Видео");

// "Шығармалары (3)"
inline QString counted(const QString &label, qint64 count)
{
    // Digits are not grouped, so 1500 gives "(1500)", and zero is written as "(0)".
    return label + QStringLiteral(" (") + QString::number(count) + QStringLiteral(")");
}

} // namespace AuthorProfileTexts
