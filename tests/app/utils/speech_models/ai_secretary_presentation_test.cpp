#include "app/utils/speech_models/ai_secretary_presentation.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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
