/*
 * Holds the AI secretary screen's wording in one place: status lines, button labels, tooltips,
 * explanations, failure messages and the discard question. Nearly all of it is fixed text with no
 * state or logic behind it; processingFile() alone builds its sentence from an argument. Several
 * texts come as alternatives for one spot, such as a version for when the model is there and a
 * version for when it is not, so changing one usually means checking its partner.
 */
#pragma once

#include <QString>

// The AI secretary screen's texts, in Cyrillic; the screen shows them in the reader's script.
namespace AiSecretaryTexts {

// The inline constants are one object each across all files that include this header. They are
// ordinary namespace-scope objects, so another file's static initialiser should not count on them
// being constructed already.
inline const QString title = QStringLiteral("AI хатшы");
inline const QString ready = QStringLiteral("Дыбыс жазуға дайын");
// Work still under way ends in an ellipsis, here and in the saving and formatting texts, while
// finished states such as recordingStopped and textReady have none. Keep that difference when
// adding a status.
inline const QString micStarting = QStringLiteral("Микрофон қосылуда…");
inline const QString recordingTapToStop = QStringLiteral("Дыбыс жазылуда… Тоқтату үшін басыңыз");
inline const QString savingRecording = QStringLiteral("Дыбыс жазбасы сақталуда…");
inline const QString recordingStopped = QStringLiteral("Жазу тоқтатылды");
inline const QString formatting = QStringLiteral("Мәтін реттелуде…");
inline const QString noSpeech = QStringLiteral("Сөйлеу дыбысы анықталмады. Қайта сөйлеп көріңіз.");
inline const QString textReady = QStringLiteral("Мәтін дайын");
inline const QString pickerFailed = QStringLiteral("Файл таңдау терезесін ашу сәтсіз.");
inline const QString unavailableNoModel = QStringLiteral("Дыбысты тану әзірге қолжетімсіз");
inline const QString unavailableOnDevice
    = QStringLiteral("Бұл құрылғыда дыбысты тану әзірге қолжетімсіз. Қолданбаны жаңартып көріңіз.");
// The three tooltips belong to one button: closed until the model is connected, stop while
// recording, and start otherwise. The start text names both ways of recording, holding and
// tapping.
inline const QString recordTooltipClosed = QStringLiteral("Дыбыс жазу модель қосылғаннан кейін ашылады");
inline const QString recordTooltipStop = QStringLiteral("Жазуды тоқтатып, мәтінге айналдыру");
inline const QString recordTooltipStart
    = QStringLiteral("Дыбыс жазуды бастау (басып тұрып сөйлеу немесе басып бекіту)");
inline const QString newText = QStringLiteral("Жаңа мәтін");
inline const QString savedTexts = QStringLiteral("Сақталған мәтіндер");
inline const QString speechChip = QStringLiteral("Сөйлеу");
inline const QString mediaChip = QStringLiteral("Аудио / видео");
inline const QString speechHeading = QStringLiteral("Сөйлеуді мәтінге айналдыру");
inline const QString mediaHeading = QStringLiteral("Дайын файлдан мәтін алу");
inline const QString speechExplanation
    = QStringLiteral("Микрофонды басып тұрып немесе жазуды бекітіп, қолсыз сөйлей аласыз.");
inline const QString mediaExplanation
    = QStringLiteral("Аудионы немесе видеоны таңдаңыз. Видеодан дыбысы бөлініп, мәтінге айналады.");
inline const QString cancelRecording = QStringLiteral("Бас тарту");
inline const QString importFile = QStringLiteral("Аудио немесе видео ашу");
// The trailing space is part of the text, so a duration can be appended directly.
inline const QString recordingFor = QStringLiteral("Жазылуда: ");
inline const QString discardTitle = QStringLiteral("Сақталмаған мәтін бар");
inline const QString discardText
    = QStringLiteral("Өзгерістерді сақтау үшін бетте қалыңыз. Шықсаңыз, сақталмаған өзгерістер жоғалады.");
inline const QString stayOnPage = QStringLiteral("Бетте қалу");
// This is the answer that makes the view's askDiscard() return true; stayOnPage stands for keeping
// the changes.
inline const QString discardAndGoOn = QStringLiteral("Сақтамай жалғастыру");

inline const QString editorHeading = QStringLiteral("Мәтін");
inline const QString editorExplanation
    = QStringLiteral("Сөйлеуден немесе аудио/видеодан алынған мәтінді өңдеп, осы құрылғыда сақтай аласыз.");
// The alternative to editorExplanation for when only typing is possible, so it mentions no speech
// or media source.
inline const QString editorExplanationManual
    = QStringLiteral("Әзірге мәтінді қолмен енгізіп, осы құрылғыда сақтауға болады.");
inline const QString draftsFailed = QStringLiteral("Сақталған мәтіндерді ашу сәтсіз. Қайта көріңіз.");
inline const QString retry = QStringLiteral("Қайта көру");
inline const QString titleLabel = QStringLiteral("Тақырып");
inline const QString textLabel = QStringLiteral("Мәтініңіз");
inline const QString textHint = QStringLiteral("Мәтінді жазыңыз немесе осы жерге қойыңыз…");
inline const QString rewrite = QStringLiteral("Мәтінді реттеу");
inline const QString summarize = QStringLiteral("Қысқарту");
inline const QString footnote = QStringLiteral("R4 транскрипциясын қыстырма сөздерден тазарту және қысқарту дайын.");
inline const QString footnoteClosed = QStringLiteral("AI өңдеу модель қосылғаннан кейін ашылады.");
inline const QString rewritten = QStringLiteral("Мәтін реттелді");
inline const QString summarized = QStringLiteral("Мәтін қысқартылды");
inline const QString save = QStringLiteral("Сақтау");
inline const QString saving = QStringLiteral("Сақталуда…");
inline const QString copy = QStringLiteral("Көшіру");
inline const QString saved = QStringLiteral("Мәтін осы құрылғыда сақталды");
inline const QString saveFailed = QStringLiteral("Мәтін сақталмады. Қайта көріңіз.");
inline const QString copied = QStringLiteral("Мәтін көшірілді");
inline const QString copyFailed = QStringLiteral("Мәтінді көшіру сәтсіз. Қайта көріңіз.");
inline const QString historyHeading = QStringLiteral("Осы құрылғыдағы мәтіндер");
inline const QString historyEmpty = QStringLiteral("Әзірге сақталған мәтін жоқ");

inline const QString entryNote = QStringLiteral("Сөйлеңіз. Мәтінге айналдырыңыз.");
inline const QString entrySmallNote = QStringLiteral("Модель серверден бөлек жүктеледі");

// "«", the file's base name and "» файлы өңделуде…".
inline QString processingFile(const QString &name)
{
    // The name goes in unchanged: "a.mp3" gives "«a.mp3» файлы өңделуде…", and an empty name
    // leaves the quotation marks empty.
    return QStringLiteral("«") + name + QStringLiteral("» файлы өңделуде…");
}

} // namespace AiSecretaryTexts
