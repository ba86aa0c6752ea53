#pragma once

#include <QString>

// The author circles' texts.
namespace AuthorTexts {

inline const QString popularAuthors = QStringLiteral("Танымал авторлар");
inline const QString kazakhClassics = QStringLiteral("Қазақ әдебиетінің көрнекті авторлары");
inline const QString defaultCategory = QStringLiteral("Қазақ әдебиеті");
// "Барлығы 40 автор · әр рет 18 автор алмасып тұрады"
inline QString localSubtitle(qint64 total, int count)
{
    return QStringLiteral("Барлығы %1 автор · әр рет %2 автор алмасып тұрады").arg(total).arg(count);
}

inline const QString loading = QStringLiteral("Авторлар тізімі дайындалуда...");
inline const QString writers = QStringLiteral("Жазушылар");
// "Барлығы 40 автор · 30 секунд сайын ауысады"
inline QString poolLine(qint64 total)
{
    return QStringLiteral("Барлығы %1 автор · 30 секунд сайын ауысады").arg(total);
}
inline const QString nextSet = QStringLiteral("Алмастыру");
// The author's media list: the server refused it, or its answer is not a list.
inline const QString mediaUnavailable = QStringLiteral("Автордың медиа материалдары қазір қолжетімсіз.");
inline const QString mediaUnreadable = QStringLiteral("Автордың медиа тізімі оқылмады.");
// "3 шығарма"
inline QString works(qint64 count)
{
    return QStringLiteral("%1 шығарма").arg(count);
}

} // namespace AuthorTexts
