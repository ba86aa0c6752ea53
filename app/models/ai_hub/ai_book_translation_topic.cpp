/*
 * Supplies translation topics from three sources: server objects, free text and a fixed built-in
 * list. When reading an object, id and label stand in for each other, so neither ends up empty.
 */
#include "app/models/ai_hub/ai_book_translation_topic.h"

#include "app/models/ai_hub/ai_book_fields.h"

using namespace Qt::StringLiterals;
using aiBookFields::firstNonEmptyText;

AiBookTranslationTopic AiBookTranslationTopic::fromJson(const ordered_json &object)
{
    // The two key lists rank differently: id prefers machine keys, label prefers display names.
    // With code "art" and name "Art" the topic gets id "art" and label "Art".
    const std::optional<QString> idCandidate
        = firstNonEmptyText(object, {"id", "topicId", "key", "code", "value", "slug", "name", "title", "label"});
    const std::optional<QString> labelCandidate
        = firstNonEmptyText(object, {"label", "name", "title", "topic", "value", "id"});
    AiBookTranslationTopic topic;
    // The label matters here only for an object whose sole usable key is topic, which the id list
    // lacks; the literal is used when both searches fail.
    topic.id = idCandidate.value_or(labelCandidate.value_or(u"topic"_s)).trimmed();
    topic.label = labelCandidate.value_or(idCandidate.value_or(u"Тақырып"_s)).trimmed();
    topic.description = firstNonEmptyText(object, {"description", "subtitle", "hint"});
    return topic;
}

// The text serves as both id and label; blank text leaves both empty, with no placeholder.
AiBookTranslationTopic AiBookTranslationTopic::fromText(const QString &text)
{
    return AiBookTranslationTopic {text.trimmed(), text.trimmed()};
}

QList<AiBookTranslationTopic> AiBookTranslationTopic::builtIns()
{
    return {
        {u"self_help"_s, u"Өзін-өзі дамыту"_s, u"Әдет, мотивация, тәртіп, жеке өсім."_s},
        {u"psychology"_s, u"Психология"_s, u"Адам мінезі, эмоция, сана, қарым-қатынас."_s},
        {u"business"_s, u"Бизнес"_s, u"Кәсіп, өнім, сату, команда, стратегия."_s},
        {u"history"_s, u"Тарих"_s, u"Тарихи еңбек, дерек, өмірбаян, кезеңдер."_s},
        {u"philosophy"_s, u"Философия"_s, u"Ойлау, мағына, өмірлік ұстаным, дүниетаным."_s},
        {u"education"_s, u"Тәрбие/Білім"_s, u"Бала тәрбиесі, оқыту, оқу мәдениеті."_s},
    };
}
