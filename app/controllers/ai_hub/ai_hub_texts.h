/*
 * Holds the hub's Kazakh wording as shared constants, so that a phrase is changed in one place.
 * Some are whole sentences; others are fragments that carry their own spaces or colon at the edge
 * where a value or noun joins them. Those edge spaces are part of the text: trimming them runs
 * words together. A few sentences quote another label or a limit, and have to change along with
 * it.
 */
#pragma once

#include <QString>

// The AI hub's texts.
namespace AiHubTexts {

using namespace Qt::StringLiterals;

// Tells the user that access was refused and to check the account, so it fits sign-in and
// permission failures, not network ones.
inline const QString accessRefused = u"Кіруге рұқсат берілмеді. Аккаунтыңызды тексеріңіз."_s;
inline const QString capabilityFailed = u"AI лимиттерін жүктеу сәтсіз"_s;

inline const QString hintTranslate = u"Аударылатын мәтінді жазыңыз…"_s;
inline const QString hintImage = u"Қандай сурет жасап берейін?"_s;
inline const QString hintScript = u"Жазуын ауыстыратын мәтінді енгізіңіз…"_s;
inline const QString hintArticle = u"Қандай мақала жазып берейін?"_s;

inline const QString tierAdmin = u"Admin / Editor"_s;
inline const QString tierRegistered = u"Тіркелген"_s;
inline const QString tierGuest = u"Қонақ"_s;

inline const QString bannerTitle = u"AI лимиттері"_s;
// This and the next two labels end in a colon and a space so that a value can follow directly:
// "Мәтін: " and "шексіз" read "Мәтін: шексіз".
inline const QString tierPill = u"Деңгей: "_s;
inline const QString textPill = u"Мәтін: "_s;
inline const QString imagePill = u"Сурет: "_s;
// A dash stands for a count that is not known, which keeps it apart from zero and from "unlimited"
// below.
inline const QString unknownCount = u"—"_s;
inline const QString unlimited = u"шексіз"_s;
inline const QString textLimitPill = u"Мәтін шегі: "_s;
inline const QString imageSizePill = u"Сурет өлшемі: "_s;
inline const QString signIn = u"Кіру"_s;
inline const QString refresh = u"Жаңарту"_s;
// Has a space at both ends: the first parts it from the sentence before, the second from the time
// that follows.
inline const QString resetClause = u" Келесі жаңару: "_s;
// Says that the limits could not be loaded but a request may still be tried. That holds only while
// a missing capability does not block sending.
inline const QString summaryNoCapability = u"Лимиттер уақытша жүктелмеді. Дегенмен сұраныс жіберіп көре аласыз."_s;
inline const QString summaryUnlimited = u"Admin/editor режимі қосулы. AI мәтін мен суретке шек жоқ."_s;
// Tells a guest that signing in raises the daily limit.
inline const QString summaryGuest = u"Қонақ режимі ашық. Кірсеңіз күндік лимит өседі."_s;
inline const QString summaryRegistered = u"Тіркелген аккаунт режимі белсенді."_s;

// The three "ready" texts announce a finished job. The "sent" texts further down say only that the
// job was handed in, so the two sets are not interchangeable.
inline const QString articleReady = u"Мақала дайын болды"_s;
inline const QString translationReady = u"Аударма дайын болды"_s;
inline const QString imageReady = u"Сурет дайын болды"_s;
inline const QString jobsReadFailed = u"Аударма міндетін оқу сәтсіз"_s;
inline const QString articleJobFailed = u"AI мақала сәтсіз аяқталды"_s;
inline const QString translationJobFailed = u"AI аударма сәтсіз аяқталды"_s;
inline const QString imageJobFailed = u"AI сурет сәтсіз аяқталды"_s;
// Says the saving was automatic. The folder name Downloads is written out here and in the other
// save texts, so a change of target folder has to reach each of them.
inline const QString imageAutoSaved = u"Жаңа сурет Downloads қалтасына автоматты сақталды"_s;
inline const QString imageAddressInvalid = u"Сурет сілтемесі жарамсыз"_s;
// Followed by the status and ")".
inline const QString imageDownloadFailed = u"Суретті жүктеу сәтсіз ("_s;
inline const QString imageEmpty = u"Сурет бос болып қайтты"_s;
// Speaks of permission for the gallery, while the next text covers a save to Downloads that failed
// for other reasons.
inline const QString savePermissionRefused = u"Галереяға сақтауға рұқсат берілмеді"_s;
inline const QString saveFailed = u"Downloads қалтасына сақтау сәтсіз"_s;
inline const QString jobDeleted = u"Міндет өшірілді"_s;
inline const QString jobDeleteFailed = u"Міндетті өшіру сәтсіз"_s;

// Asks for a request to write from; the translation text below asks for the text to be translated,
// as the two inputs mean different things.
inline const QString articleEmpty = u"Алдымен сұраныс мәтінін жазыңыз"_s;
inline const QString translationEmpty = u"Аударылатын мәтінді енгізіңіз"_s;
// %1: the limit.
inline const QString textTooLong = u"Мәтін көлемі %1 таңбадан аспауы керек"_s;
// Confirms that the job was submitted, not that a result exists.
inline const QString articleSent = u"Мақала міндетке жіберілді"_s;
inline const QString translationSent = u"Аударма міндетке жіберілді"_s;
inline const QString imageSent = u"Сурет міндетке жіберілді"_s;
inline const QString articleStartFailed = u"AI мақала жасау сәтсіз"_s;
inline const QString translationStartFailed = u"Аударма жасау сәтсіз"_s;
inline const QString imagePromptEmpty = u"Суретке арналған prompt жазыңыз"_s;
inline const QString imageStartFailed = u"AI сурет жасау сәтсіз"_s;
inline const QString scriptEmpty = u"Мәтін енгізілмеген"_s;
inline const QString scriptFailed = u"Сәйкестендіруді аяқтау сәтсіз"_s;
// The 6 is part of the wording and equals AiHubState::kMaxSourceImages. Unlike textTooLong it has
// no %1, so a new limit means editing this text and the next one too.
inline const QString tooManyImages = u"Ең көбі 6 reference сурет қосуға болады"_s;
// Says that at most 6 pictures are kept, which suits a selection cut down to the limit; the text
// above says that no more can be added.
inline const QString imagesKept = u"Ең көбі 6 reference сурет сақталады"_s;
inline const QString pickFailed = u"Суреттерді таңдауды аяқтау сәтсіз"_s;
inline const QString mediaFailed = u"Медианы қосу сәтсіз."_s;

// The attachment sheet's rows.
inline const QString attachImage = u"Галереядан сурет"_s;
inline const QString attachVideo = u"Галереядан видео"_s;
inline const QString attachAudio = u"Аудио файл"_s;
inline const QString attachVideoFile = u"Видео файл"_s;

// The header and the tools.
inline const QString headerTitle = u"AI көмекші"_s;
inline const QString headerIdle = u"Zelmora боты · Қазақша көмектеседі"_s;
inline const QString headerSending = u"Сұраныс жіберілуде…"_s;
inline const QString contactAdmin = u"Басқарушыға хабарласу"_s;
inline const QString historyTitle = u"Чат тарихы"_s;
inline const QString toolsTitle = u"Құралдар"_s;
inline const QString behaviourTitle = u"Дыбысты мәтінге айналдыру"_s;
// This and the next two describe the Ask, Now and Later values of AiVoiceTranscribeBehavior, in
// that order.
inline const QString behaviourAsk = u"Әр жазбадан кейін сұрау"_s;
inline const QString behaviourNow = u"Сөйлеген сәтте автоматты айналдыру"_s;
inline const QString behaviourLater = u"Жинақтап, артынан бірге айналдыру"_s;
inline const QString adminHeading = u"Басқару"_s;
inline const QString adminModels = u"AI хатшы модельдері"_s;
inline const QString adminModelsSubtitle = u"Нұсқалар, белсенді модель және автоматты жаңарту"_s;
inline const QString adminModelsFailed = u"Модельдерді басқару бетін ашу сәтсіз. Қайта көріңіз."_s;
inline const QString historyIntro = u"Соңғы сұраныстар мен олардың орындалу күйі."_s;
inline const QString historyEmpty = u"Әзірге сұраныс жоқ. Алғашқы хабарламаңызды жазыңыз."_s;
inline const QString historyHeading = u"Соңғы нәтижелер"_s;

// Waiting in the queue reads the same for each kind of job; the next three name the work in
// progress by kind.
inline const QString jobQueued = u"Кезекте тұр"_s;
inline const QString jobWritingArticle = u"Мақала жазылып жатыр"_s;
inline const QString jobMakingImage = u"Сурет жасалып жатыр"_s;
inline const QString jobTranslating = u"Аударылып жатыр"_s;
// Starts with a space because it follows a noun: "Мақала" and " дайын" give "Мақала дайын". The
// failure ending below is built the same way.
inline const QString jobDone = u" дайын"_s;
inline const QString jobFailed = u" сәтсіз"_s;
inline const QString viewStatus = u"Статусын көру"_s;
inline const QString deleteJob = u"Міндетті өшіру"_s;
// Explains why a job still in progress cannot be deleted.
inline const QString deleteRunning = u"Орындалып жатқан міндетті өшіру мүмкін емес"_s;
// Ends in a space and is the first half of a message whose second half is showsHere. With "Мақала"
// between them it reads "Бетті ашық ұстап күтудің қажеті жоқ. Мақала дайын болғанда осы жерде
// көрінеді."
inline const QString waitNotNeeded = u"Бетті ашық ұстап күтудің қажеті жоқ. "_s;
inline const QString showsHere = u" дайын болғанда осы жерде көрінеді."_s;

// Voice notes.
inline const QString voiceAppended = u"Мәтін енгізу өрісіне қосылды"_s;
// Shown as a notice when the user chooses to transcribe now and the speech model is not on the
// device yet.
inline const QString firstDownload
    = u"Модельді бірінші рет құрылғыға жүктеуге сәл уақыт кетеді. Жүктелген соң мәтінге автоматты айналдырылады."_s;
// The shorter form of the text above, handed to transcribeQueued() as its preparing text.
inline const QString firstDownloadStatus = u"Модель бірінші рет құрылғыға жүктелуде — бұған сәл уақыт кетеді…"_s;

inline const QString promptTitle = u"Жазбаша мәтінге айналдыру керек пе?"_s;
inline const QString promptText
    = u"Қазір бірден мәтінге айналдыруға немесе дыбыс жазбаларын жинақтап, артынан бір жолда айналдыруға болады."_s;
// Quotes the button label «Қазір», so it must change together with promptNow. It warns that this
// choice downloads the model first.
inline const QString promptFirstDownload = u"«Қазір» таңдалса, модель бірінші рет құрылғыға автоматты жүктеледі — "
                                           u"бұған сәл уақыт кетеді. Кейін интернетсіз жылдам жұмыс істейді."_s;
inline const QString promptDontAsk = u"Қайталай сұрама"_s;
// Sends the user to the section called "Құралдар" to change the choice later, so the name has to
// match toolsTitle.
inline const QString promptDontAskLine = u"Таңдауыңыз сақталады. Кейін Құралдар бөлімінен өзгертуге болады."_s;
// The two answers to the transcription question: this one leaves the recording for later, the next
// one starts at once.
inline const QString promptLater = u"Артынан"_s;
inline const QString promptNow = u"Қазір"_s;
inline const QString save = u"Сақтау"_s;
inline const QString saving = u"Сақталуда…"_s;
inline const QString cancel = u"Бас тарту"_s;
// Promises that the context is processed on the phone, so it stays true only while these words are
// not sent elsewhere.
inline const QString contextText
    = u"Тақырып, адам аттары және арнайы терминдер сөйлеуді тануға көмектеседі. Бұл мәлімет телефонда өңделеді."_s;
inline const QString contextLine = u"Атауларды кирилл жазуымен енгізіңіз"_s;
// Sample input: terms and a name in Cyrillic, separated by commas, as the line above asks.
inline const QString contextHint = u"алгоритм, нейрожелі, Әсел"_s;
inline const QString contextFailed = u"Контекст сақталмады. Қайта көріңіз."_s;

// The timeline.
inline const QString earlierResults = u"Бұрынғы нәтижелер"_s;
inline const QString today = u"Бүгін"_s;
inline const QString yesterday = u"Кеше"_s;
inline const QString imageSaved = u"Дайын сурет Downloads қалтасына сақталды"_s;
inline const QString imageSaveFailed = u"Суретті сақтау сәтсіз"_s;

inline const QString welcomeLabel = u"ZELMORA AI"_s;
inline const QString welcomeByline = u"Сіздің шығармашылық көмекшіңіз"_s;
inline const QString welcomeTitle = u"Сәлем! Неден бастаймыз?"_s;
inline const QString welcomeText = u"Мақала жазып, мәтін аударып немесе сурет жасап берейін. Әрекет таңдап, ойыңызды "
                                   u"хабарламаға жазыңыз."_s;
inline const QString welcomeArticle = u"Мақала жазу"_s;
inline const QString welcomeTranslate = u"Мәтін аудару"_s;
inline const QString welcomeImage = u"Сурет жасау"_s;
inline const QString turnActions = u"Хабарлама әрекеттері"_s;
inline const QString turnRefresh = u"Күйін жаңарту"_s;
inline const QString turnDelete = u"Хабарламаны өшіру"_s;
inline const QString turnTitleVoice = u"Сөйлеуден мәтін"_s;
inline const QString turnTitleScript = u"Жазу сәйкестендіру"_s;
inline const QString useInInput = u"Өріске қосу"_s;
inline const QString pendingLine = u"Бір сәт…"_s;
inline const QString answerHere = u"Дайын болғанда жауабы осы чатта көрінеді."_s;
// A full sentence that asks the user to send the request again, where jobFailed is only an ending
// for a title.
inline const QString jobFailedText = u"Сұраныс орындалмады. Қайта жіберіп көріңіз."_s;
inline const QString answerPreparing = u"Жауап дайындалуда…"_s;
inline const QString copy = u"Көшіру"_s;
inline const QString textCopied = u"Мәтін көшірілді"_s;
inline const QString imageTitle = u"Дайын сурет"_s;
// For a finished picture without a link; it suggests refreshing the status. The next text is for a
// picture that could not be loaded.
inline const QString imageNoLink = u"Сурет сілтемесі табылмады. Күйін жаңартып көріңіз."_s;
inline const QString imageLoadFailed = u"Суретті жүктеу мүмкін болмады"_s;
inline const QString saveToDownloads = u"Downloads-қа сақтау"_s;
inline const QString copyLink = u"Сілтемені көшіру"_s;
inline const QString linkCopied = u"Сурет сілтемесі көшірілді"_s;

// The composer.
inline const QString modeArticle = u"Мақала"_s;
inline const QString modeTranslate = u"Аударма"_s;
inline const QString modeImage = u"Сурет"_s;
inline const QString modeScript = u"Төте жазу"_s;
inline const QString settingsTranslate = u"Аудару: "_s;
// Opens a label closed by settingsImageTail, with the size between them: the default of 512 gives
// "Сурет: 512 px · Баптау".
inline const QString settingsImage = u"Сурет: "_s;
inline const QString settingsImageTail = u" px · Баптау"_s;
// The arrow labels follow ScriptDirection: this one is KyrToZaze, the next ZazeToKyr. Swapping
// them would show the user the opposite direction.
inline const QString kyrToZaze = u"Кирилл → Төте"_s;
inline const QString zazeToKyr = u"Төте → Кирилл"_s;
inline const QString titleTranslate = u"Аударма тілі"_s;
inline const QString titleImage = u"Сурет баптаулары"_s;
inline const QString titleScript = u"Жазу баптаулары"_s;
// States that a video's sound is compressed on the device, so the wording depends on where that
// work is done.
inline const QString preparingMedia = u"Медиа дайындалуда · видеоның дыбысы құрылғыда сығымдалады"_s;
inline const QString removeImage = u"Суретті алып тастау"_s;
// Tells the user to come back tomorrow, which fits a limit counted by the day.
inline const QString quotaExhausted = u"Бүгінгі лимит аяқталды. Ертең қайта көріңіз."_s;
inline const QString prepareModel = u"Модельді дайындау"_s;
inline const QString voiceInput = u"Дауыс енгізу"_s;
inline const QString closeNotice = u"Ескертуді жабу"_s;
inline const QString transcribing = u"Сөзіңіз мәтінге айналуда…"_s;
inline const QString voiceContext = u"Тану контексті"_s;
// Followed by the count and ")".
inline const QString convertAll = u"Жазбашаға айналдыру ("_s;
inline const QString attach = u"Сурет, видео немесе аудио қосу"_s;
inline const QString send = u"Жіберу"_s;
inline const QString requestsLeft = u"Қалған сұраныс: "_s;
// Starts with a space because it can follow the request count: "Қалған сұраныс: 5" and " Қалған
// таңба: " join without running together.
inline const QString charactersLeft = u" Қалған таңба: "_s;
inline const QString close = u"Жабу"_s;
inline const QString smallImagesNote = u"Шағын суреттер құрылғыда азырақ орын алады."_s;
inline const QString sizeSmall = u"Шағын"_s;
inline const QString sizeSmallest = u"Өте шағын"_s;
inline const QString longestSide = u"Ең ұзын қыры: "_s;
inline const QString keepRussian = u"Орысша сөйлемдерді өзгертпеу"_s;
inline const QString pasteClipboard = u"Буферден жапсыру"_s;

} // namespace AiHubTexts
