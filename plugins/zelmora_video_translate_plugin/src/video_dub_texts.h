/*
 * Holds the wording of the dubbing feature as constants that code refers to by name, so a text is
 * changed in one place. They are written in one script, and a widget that shows them converts them
 * for the reader. Some are fragments that the caller joins to a number, a path or another
 * sentence, and their spaces, brackets and line breaks are part of the join. Others quote a
 * button's caption or share words with another constant, so those have to be changed together.
 */
#pragma once

#include <QString>

// The Kazakh texts of the dubbing client, its tools and its entry tile.
namespace VideoDubTexts {

inline const QString authRequired = QStringLiteral("Авторизация қажет");
inline const QString serverNotUpdated
    = QStringLiteral("Видео аудару сервері әлі жаңартылмаған. Сервер жаңартылғаннан кейін қайта көріңіз.");
inline const QString jobStartFailed = QStringLiteral("Видео тапсырмасын бастау мүмкін болмады");
// Followed by the status code and ")".
inline const QString requestFailedPrefix = QStringLiteral("Сұраныс сәтсіз (");
// Ends with an open bracket like requestFailedPrefix, so whatever is appended has to close it.
inline const QString uploadFailedPrefix = QStringLiteral("Жүктеу сәтсіз (");
inline const QString otherJobAnswered = QStringLiteral("Сервер басқа тапсырма туралы жауап берді");

// This message and the three after it differ in the advice they give: try again shortly, contact
// the administrator for the key and for the model, and try later for the used-up limit. Swapping
// two of them would point the user to the wrong remedy.
inline const QString processingFailed = QStringLiteral("Видео өңдеу сәтсіз. Сәлден кейін қайта көріңіз.");
inline const QString apiKeyInvalid
    = QStringLiteral("Видео аудару серверінің API кілті жарамсыз. Әкімшіге хабарласыңыз.");
inline const QString modelUnavailable
    = QStringLiteral("Видео аударуға қажетті AI моделі серверде қолжетімсіз. Әкімшіге хабарласыңыз.");
inline const QString quotaExhausted = QStringLiteral("Видео аудару лимиті уақытша бітті. Кейінірек қайталап көріңіз.");

inline const QString toolsReady = QStringLiteral("Құралдар дайын");
inline const QString systemFfmpegUsed = QStringLiteral("Жүйелік ffmpeg қолданылды");
// Asks the user to update the application, while toolNotReady below asks for nothing more than
// another try.
inline const QString toolNotFound = QStringLiteral("Видео өңдеу құралы табылмады. Қолданбаны жаңартып, қайта көріңіз.");
inline const QString toolNotReady = QStringLiteral("Видео өңдеу құралы дайын емес. Қайта көріңіз.");
inline const QString videoProcessingFailed = QStringLiteral("Видео файлын өңдеу сәтсіз.");
inline const QString audioExtractFailed = QStringLiteral("Аудио бөлу сәтсіз");
inline const QString remuxFailed = QStringLiteral("Біріктіру сәтсіз");

inline const QString segmentAudioInvalid = QStringLiteral("TTS сегментінің аудио параметрлері жарамсыз");
inline const QString dubAudioNotReady = QStringLiteral("TTS аудиосы дайын емес");
inline const QString sampleRatesDiffer = QStringLiteral("TTS sample rate мәндері сәйкес емес");
inline const QString pcmWorkspaceMissing = QStringLiteral("PCM workspace жоқ");

// Reads the same as screenTitle but is a separate constant, so a change here does not reach the
// screen.
inline const QString entryTitle = QStringLiteral("Видео-кескін аудару");
inline const QString entrySubtitle = QStringLiteral("Видеоны қазақша дубляждау · timeline аударма");
inline const QString moduleOpenFailed = QStringLiteral("Видео модулін ашу сәтсіз");

// The dubbing screen.
inline const QString screenTitle = QStringLiteral("Видео-кескін аудару");
inline const QString heroLine = QStringLiteral("Қазақша дубляж және уақыт сызығымен аударма");
inline const QString pickTitle = QStringLiteral("1. Видео таңдаңыз");
inline const QString languageTitle = QStringLiteral("2. Аударма тілі");
inline const QString voiceTitle = QStringLiteral("3. Дубляж дауысы");
inline const QString voiceHint = QStringLiteral(
    "Ер және әйел спикерлерге дауыс автоматты тағайындалады. Бұл таңдау анықталмаған дауысқа қолданылады.");
inline const QString pickVideo = QStringLiteral("Видео таңдау");
inline const QString pickOtherVideo = QStringLiteral("Басқа видео");
// The leading space separates the unit from the number before it: 12 becomes "12 сек".
inline const QString secondsSuffix = QStringLiteral(" сек");
inline const QString kazakhDubbing = QStringLiteral("Қазақша · дубляж");
inline const QString serverChecking = QStringLiteral("Видео аудару сервері тексерілуде...");
// serverConnectFailed further down is a copy of this text, so new wording here changes both, and
// this definition has to stay above that one.
inline const QString serverUnreachable = QStringLiteral("Видео аудару серверіне қосылу мүмкін болмады.");
inline const QString recheckServer = QStringLiteral("Серверді қайта тексеру");
inline const QString startButton = QStringLiteral("Бастау");
inline const QString restartButton = QStringLiteral("Қайта аудару");
inline const QString pendingFilesKept = QStringLiteral("Дайын транскрипция, аударма және TTS файлдары сақтаулы.");
// keepFilesSentence quotes this caption word for word, so a new caption has to be repeated there
// or the advice names a button that does not exist.
inline const QString continueAssembly = QStringLiteral("Біріктіруді жалғастыру");
inline const QString deleteAndRestart = QStringLiteral("Тапсырманы өшіріп, басынан бастау");
// Ends with a space, ready for the counter that follows.
inline const QString segmentCounterPrefix = QStringLiteral("Құрылғыда TTS жинау: ");
// pausedNote and pressResumeWhenBack quote this caption in their advice, so the three change
// together.
inline const QString resumeButton = QStringLiteral("Жалғастыру");
inline const QString pauseButton = QStringLiteral("Тоқтата тұру");
inline const QString cancelButton = QStringLiteral("Болдырмау");
inline const QString pausedNote
    = QStringLiteral("Сервердегі өңдеу тоқтатылды. «Жалғастыру» арқылы қайта бастауға болады.");
inline const QString leaveNote = QStringLiteral("Бұл беттен шығуға болады — тапсырма серверде жалғасады.");
inline const QString savedButton = QStringLiteral("Сақталды");
// The line break at the end puts the text that follows on a line of its own.
inline const QString savedInfoPrefix = QStringLiteral("Дубляжды видео сақталды:\n");
inline const QString okButton = QStringLiteral("Жарайды");
inline const QString timelineTitle = QStringLiteral("Аударма (timeline)");
// The opposite of leaveNote: the user is asked to stay until the task has been sent to the server,
// so the two texts fit different stages and contradict each other when shown together.
inline const QString waitBeforeLeaving = QStringLiteral("Тапсырма серверге жіберілгенше осы бетте күте тұрыңыз.");
inline const QString plainScript = QStringLiteral("Қалыпты жазу");
inline const QString zazeScript = QStringLiteral("Төте жазу");
inline const QString cancelQuestion = QStringLiteral("Тапсырманы болдырмау керек пе?");
// Tells the user that the task's temporary files are deleted, whereas pausedNote promises that the
// work can be resumed. The two must not be exchanged.
inline const QString cancelExplanation
    = QStringLiteral("Өңдеу тоқтатылып, осы тапсырманың уақытша файлдары өшіріледі.");
inline const QString noButton = QStringLiteral("Жоқ");
inline const QString videoPickerTitle = QStringLiteral("Видео таңдаңыз");
inline const QString videoFilesLabel = QStringLiteral("Видео файлдары");

// Status lines and errors of the dubbing screen.
inline const QString serverConnectFailed = serverUnreachable;
// Advises copying the file to a local disk and picking it again, which fits a file that exists but
// cannot be read; videoNotFound is for one that is not there.
inline const QString videoReadFailed
    = QStringLiteral("Видео файлын оқу мүмкін болмады. Файлды жергілікті дискіге көшіріп, қайта таңдаңыз.");
inline const QString videoNotFound = QStringLiteral("Видео файлы табылмады");
inline const QString preparingTools = QStringLiteral("Қажетті құралдарды толықтау...");
inline const QString durationUnknown = QStringLiteral("Видео ұзақтығын анықтау мүмкін болмады");
inline const QString preparingAudio = QStringLiteral("Аудио дайындалуда...");
inline const QString uploading = QStringLiteral("Серверге жүктеу...");
inline const QString recognising = QStringLiteral("Тану және аудару...");
inline const QString synthesizing = QStringLiteral("Дубляж жасау...");
inline const QString mixing = QStringLiteral("Аудионы құрастыру...");
inline const QString processing = QStringLiteral("Өңделуде...");
inline const QString jobCancelled = QStringLiteral("Тапсырма болдырылмады");
// The short form of processingFailed, without the advice to try again.
inline const QString processingFailedShort = QStringLiteral("Өңдеу сәтсіз");
inline const QString connectionStopped = QStringLiteral("Сервермен байланыс уақытша тоқтады");
inline const QString pressResumeWhenBack = QStringLiteral("Байланыс қалпына келгенде «Жалғастыру» басыңыз.");
inline const QString checkingTask = QStringLiteral("Тапсырма күйі тексерілуде...");
inline const QString taskPaused = QStringLiteral("Тапсырма тоқтатылды");
inline const QString resumeFailed = QStringLiteral("Тапсырманы жалғастыру мүмкін болмады.");
inline const QString pauseFailed = QStringLiteral("Тапсырманы тоқтата тұру мүмкін болмады.");
inline const QString cancelFailed = QStringLiteral("Тапсырманы болдырмау мүмкін болмады.");
inline const QString monitoringStopped = QStringLiteral("Тапсырманы бақылау тоқтатылды");
inline const QString filesKept = QStringLiteral("Дайын файлдар сақталды");
inline const QString restoredPendingAssembly = QStringLiteral(
    "Соңғы біріктіру аяқталмады. Дайын транскрипция мен TTS файлдары сақтаулы — біріктіруді қайта жалғастырыңыз.");
// Goes before a number, with segmentCountSuffix after it: 5 gives "TTS сегменттері: 5 · видео
// құрастырылуда". The spaces around the number come from the two fragments.
inline const QString segmentCountPrefix = QStringLiteral("TTS сегменттері: ");
inline const QString segmentCountSuffix = QStringLiteral(" · видео құрастырылуда");
inline const QString preparing = QStringLiteral("Дайындау...");
inline const QString segmentsIncomplete = QStringLiteral("TTS сегменттері толық жүктелмеді");
// The beginning of segmentsIncomplete without its last word, so a search for it finds that
// message. If either wording changes, this one must still be contained in the other.
inline const QString segmentsIncompleteMarker = QStringLiteral("TTS сегменттері толық");
inline const QString stretching = QStringLiteral("Видео сегменттері TTS ұзақтығына сай созылып біріктірілуде...");
inline const QString joiningAudio = QStringLiteral("TTS аудиосын құрылғыда біріктіру...");
inline const QString done = QStringLiteral("Дайын!");
inline const QString subtitlesDone = QStringLiteral("Субтитр дайын");
inline const QString redownloading = QStringLiteral("TTS сегменттері қайта жүктелуде...");
// Promises that the application checks again by itself, so it fits only where another attempt will
// really follow.
inline const QString segmentsRetryLater
    = QStringLiteral("Кейбір TTS сегменттері әлі жүктелмеді. Қолданба автоматты түрде қайта байқайды.");
// Starts with a space because it is meant to be appended to another sentence, such as the one that
// names the error.
inline const QString keepFilesSentence = QStringLiteral(
    " Транскрипция, аударма және TTS файлдары өшірілген жоқ. «Біріктіруді жалғастыру» арқылы қайта көріңіз.");
inline const QString retryingAssembly = QStringLiteral("Сақталған файлдардан біріктіру жалғасуда...");
inline const QString jobCannotContinue = QStringLiteral("Сервердегі тапсырманы жалғастыру мүмкін емес.");

} // namespace VideoDubTexts
