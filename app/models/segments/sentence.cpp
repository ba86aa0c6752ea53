/*
 * Builds a sentence from JSON; a missing index becomes 0, missing text becomes empty, missing html
 * stays unset.
 */
#include "app/models/segments/sentence.h"

#include "app/models/segments/segment_value_reader.h"

Sentence Sentence::fromJson(const ordered_json &object)
{
    Sentence sentence;
    sentence.index = segmentValue::integer(object, "index").value_or(0);
    sentence.text = segmentValue::text(object, "text").value_or(QString());
    sentence.html = segmentValue::text(object, "html");
    return sentence;
}
