/*
 * Holds the Kazakh wording of the reading reminder as inline constants, so including files share
 * one object for each text. Only the notification body is built at run time, from the book title.
 * The other texts are fixed; some are fragments to be joined with a value.
 */
#pragma once

#include <QString>

// What the reading reminders and their panel say.
namespace ReadingReminderTexts {

inline const QString notificationTitle = QStringLiteral("Кітап оқитын уақыт");
inline QString notificationBody(const QString &bookTitle)
{
    // The title goes in as it is, between « and »; an empty title leaves the marks empty.
    return QStringLiteral("«") + bookTitle
        + QStringLiteral("» кітабын жалғастырайық. Бүгін аздап оқуға қалай қарайсыз?");
}
inline const QString saveFailed = QStringLiteral("Еске салу баптауын сақтау сәтсіз.");

inline const QString panelTitle = QStringLiteral("Кітап оқуды еске салу");
// Ends in a space, so what follows can be appended directly.
inline const QString continuePrefix = QStringLiteral("Жалғастыру: ");
inline const QString noBook = QStringLiteral("Оқып жатқан кітабыңызды күн сайын жалғастырыңыз.");
inline const QString automatic = QStringLiteral("Автоматты");
inline const QString chosenTime = QStringLiteral("Таңдалған уақыт");
// Carries its own spaces on both sides of the dot.
inline const QString separator = QStringLiteral(" · ");
inline const QString changeTime = QStringLiteral("Уақытты өзгерту");
inline const QString note
    = QStringLiteral("Оқу уақытыңызға қарай бейімделеді. Бүгін оқып қойған болсаңыз, қайта ескертпейді.");
inline const QString permissionNeeded = QStringLiteral("Құрылғы баптауларынан хабарландыруға рұқсат беріңіз.");
inline const QString changeFailed = QStringLiteral("Еске салуды сақтау сәтсіз. Қайта көріңіз.");
inline const QString pickerTitle = QStringLiteral("Уақытты өзгерту");
inline const QString pickerConfirm = QStringLiteral("Сақтау");
inline const QString pickerCancel = QStringLiteral("Болдырмау");

} // namespace ReadingReminderTexts
