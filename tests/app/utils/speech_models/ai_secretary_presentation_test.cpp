/*
 * Checks which Kazakh message is shown for an error text, a channel error or a progress text. The
 * input is searched for key words without regard to case, the first match in a fixed order
 * decides, and a text that matches nothing gets a general message. Many inputs match several rules
 * or almost match one, so the tests pin the order as well as the words.
 */
#include "app/utils/speech_models/ai_secretary_presentation.h"
#include "engine/platform_exception.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Sign-in comes before memory, as the second row holds words for both. The microphone message also
// needs the word for permission; without it the general message appears.
TEST(AiSecretaryPresentation, ChoosesTheFirstMatchingMessageInItsOrder)
{
    const struct {
        const char *name;
        QString text;
        QString shown;
    } rows[] = {
        {"signIn", u"Аккаунтқа КІРІҢІЗ"_s, u"Сөйлеуді тану моделін жүктеу үшін алдымен аккаунтқа кіріңіз."_s},
        {"signInBeforeMemory", u"out of memory: кіріңіз"_s,
            u"Сөйлеуді тану моделін жүктеу үшін алдымен аккаунтқа кіріңіз."_s},
        {"memory", u"std::bad_alloc"_s, u"Бос жедел жады жеткіліксіз. Басқа қолданбаларды жауып, қайта көріңіз."_s},
        {"microphoneNeedsBothWords", u"Микрофон рұқсаты жоқ"_s, u"Микрофонға рұқсат беріп, қайта көріңіз."_s},
        {"microphoneAlone", u"микрофон қосылмады"_s, u"Дыбысты өңдеу сәтсіз аяқталды. Қайта көріңіз."_s},
        {"network", u"Socket closed"_s, u"Интернет байланысын тексеріп, қайта көріңіз."_s},
        {"noSpeech", u"Сөйлеу дыбысы анықталмады"_s, u"Сөйлеу дыбысы анықталмады. Қайта сөйлеп көріңіз."_s},
        {"stopped", u"ORT terminate flag set"_s, u"Өңдеу тоқтатылды."_s},
        {"other", u"decoder failed"_s, u"Дыбысты өңдеу сәтсіз аяқталды. Қайта көріңіз."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AiSecretaryPresentation::error(row.text), row.shown);
    }
}

// The word for the account outranks the one for the internet. Matching works inside words as well:
// Room contains oom, which is enough for the memory message. That message also maps to itself, so
// passing it through again changes nothing.
TEST(AiSecretaryPresentation, MapsWhatTheRecogniserAndTheModelServiceSay)
{
    const struct {
        const char *name;
        QString text;
        QString shown;
    } rows[] = {
        {"accountBeforeInternet", u"Тану моделі жүктелмеді. Интернет байланысын және аккаунт күйін тексеріңіз."_s,
            u"Сөйлеуді тану моделін жүктеу үшін алдымен аккаунтқа кіріңіз."_s},
        {"memoryMessageToItself", u"Бос жедел жады жеткіліксіз. Басқа қолданбаларды жауып, қайта көріңіз."_s,
            u"Бос жедел жады жеткіліксіз. Басқа қолданбаларды жауып, қайта көріңіз."_s},
        {"oomInsideAWord", u"Room not found"_s,
            u"Бос жедел жады жеткіліксіз. Басқа қолданбаларды жауып, қайта көріңіз."_s},
        {"microphonePermission", u"Микрофонға рұқсат беріңіз: Баптаулар → Zelmora → Микрофон."_s,
            u"Микрофонға рұқсат беріп, қайта көріңіз."_s},
        {"noSpeechInNotes", u"Аудиоларда сөйлеу дыбысы анықталмады. Жазбалар сақталды."_s,
            u"Сөйлеу дыбысы анықталмады. Қайта сөйлеп көріңіз."_s},
        {"recognitionStopped", u"Тану тоқтатылды. Жазбалар сақталды."_s, u"Өңдеу тоқтатылды."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AiSecretaryPresentation::error(row.text), row.shown);
    }
}

TEST(AiSecretaryPresentation, ReadsAChannelErrorByItsCodeAndMessage)
{
    // Only the code points to memory here; the message is just the word for an error.
    const PlatformException pressure(MethodError {"memory_pressure", "Қате", {}});
    EXPECT_EQ(AiSecretaryPresentation::error(pressure),
        u"Бос жедел жады жеткіліксіз. Басқа қолданбаларды жауып, қайта көріңіз."_s);
    // The message may be absent. The English code matches none of the rules, so the general
    // message appears.
    const PlatformException denied(MethodError {"microphone_denied", std::nullopt, {}});
    EXPECT_EQ(AiSecretaryPresentation::error(denied), u"Дыбысты өңдеу сәтсіз аяқталды. Қайта көріңіз."_s);
}

// The model line needs the words for both model and loading; loading without a model, saving or
// installing gives the preparing line. Those two lines append a percentage, while the third drops
// it, as the 40% shows. Four digits, or digits right after a letter, do not count, and the first
// valid percentage wins.
TEST(AiSecretaryPresentation, ShowsOneOfThreeStatusLines)
{
    const struct {
        const char *name;
        QString message;
        QString shown;
    } rows[] = {
        {"modelDownload", u"Vospel ASR моделі алғаш рет жүктелуде · 37%"_s, u"Модель құрылғыға жүктелуде… 37%"_s},
        {"modelDownloadWithoutPercentage", u"Vospel ASR моделі алғаш рет жүктелуде · "_s,
            u"Модель құрылғыға жүктелуде…"_s},
        {"fourDigits", u"Модель жүктелуде 1234%"_s, u"Модель құрылғыға жүктелуде…"_s},
        {"digitsAfterALetter", u"Модель жүктелуде x12%"_s, u"Модель құрылғыға жүктелуде…"_s},
        {"firstPercentage", u"Модель жүктелуде 5% (100%)"_s, u"Модель құрылғыға жүктелуде… 5%"_s},
        {"saving", u"Файл сақталуда 80%"_s, u"Дайындалуда… 80%"_s},
        {"installing", u"Орнатылуда"_s, u"Дайындалуда…"_s},
        {"loadingWithoutModel", u"ЖҮКТЕЛУДЕ 5%"_s, u"Дайындалуда… 5%"_s},
        {"anythingElse", u"Дыбыс жазылуда… 40%"_s, u"Дыбыс өңделуде…"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AiSecretaryPresentation::status(row.message), row.shown);
    }
}
