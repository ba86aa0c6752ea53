/*
 * Holds the Kazakh wording of the model card as inline constants, so the files that include it
 * share one object for each text. The panel state picks the status, explanation, button label and
 * notes from here.
 */
#pragma once

#include <QString>

// The speech recognition model card's texts.
namespace AiSecretaryModelPanelTexts {

using namespace Qt::StringLiterals;

inline const QString title = u"Сөйлеуді тану"_s;
inline const QString downloading = u"Жүктелуде"_s;
inline const QString updatePending = u"Жаңа нұсқа дайын · Жұмыс аяқталғанда ауысады"_s;
// Serves as the status and also as the main button's label.
inline const QString unavailable = u"Тану әзірге қолжетімсіз"_s;
inline const QString ready = u"Тануға дайын"_s;
inline const QString inPreparation = u"Тану мүмкіндігі әзірленуде"_s;
inline const QString readyToDownload = u"Жүктеуге дайын"_s;
inline const QString headline = u"Сөзіңізден — мағыналы мәтінге"_s;
inline const QString unavailableExplanation
    = u"Бұл құрылғыда дыбысты тану әзірге қолжетімсіз. Қолданбаны жаңартып көріңіз."_s;
inline const QString explanation = u"Алғаш қолданғанда қажетті файлдар жүктеледі. Кейін қайта жүктеу қажет емес. "
                                   u"Танылған мәтіннің емлесі мен тыныс белгілері автоматты реттеледі."_s;
inline const QString updateAvailable = u"Жаңарту қолжетімді"_s;
// Goes before the number and megabytes after it; the spaces at their inner ends separate the three
// parts.
inline const QString fileSize = u"Файл көлемі: "_s;
inline const QString megabytes = u" МБ"_s;
inline const QString download = u"Тану мүмкіндігін жүктеу"_s;
inline const QString update = u"Тану мүмкіндігін жаңарту"_s;
inline const QString onDevice = u"Дыбыс құрылғыда танылады."_s;
// For an installed model that cannot run here while the offered one can.
inline const QString updateToUse = u"Тану мүмкіндігін жаңартыңыз. Қазіргі нұсқа жаңарту дайын болғанша сақталады."_s;
// For an installed model when neither it nor an offered one can run here.
inline const QString filesKept = u"Қажетті файлдар сақталған. Қайта жүктеу қажет емес."_s;
inline const QString incompatibleUpdate = u"Осы жаңарту үшін қолданбаны жаңартыңыз. Қазіргі нұсқа сақталды."_s;
inline const QString checkForUpdates = u"Жаңартуды тексеру"_s;

} // namespace AiSecretaryModelPanelTexts
