/*
 * Turns the key-value answer of preparing the engine into a ZelmoraTtsEngineInfo. Each key is
 * looked up through find, which treats a null value like an absent key, so both lead to the
 * default. Numbers are strict and throw on a value of another type, while the speakers and the
 * prosody flag fall back silently when their type does not fit.
 */
#include "app/services/read_aloud/zelmora_tts_engine_info.h"

#include "app/utils/errors/format_error.h"

#include <QString>
#include <QThread>
#include <cmath>
#include <optional>

namespace {

const EncodableValue *find(const EncodableMap &map, const char *key)
{
    const auto found = map.find(EncodableValue(key));
    return found == map.end() || found->second.isNull() ? nullptr : &found->second;
}

std::optional<int> number(const EncodableMap &map, const char *key)
{
    const EncodableValue *value = find(map, key);
    if (value == nullptr)
        return std::nullopt;
    if (const std::int64_t *whole = value->getIf<std::int64_t>())
        return static_cast<int>(*whole);
    // A real is cut towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN and infinity fail this
    // test and end in the throw below, as strings and bools do.
    if (const double *real = value->getIf<double>(); real && std::isfinite(*real))
        return static_cast<int>(std::trunc(*real));
    throw FormatError(std::string("prepare answer: ") + key + " is not a number");
}

QString textOf(const EncodableValue &value)
{
    if (const std::string *text = value.getIf<std::string>())
        return QString::fromStdString(*text);
    if (const std::int64_t *whole = value.getIf<std::int64_t>())
        return QString::number(*whole);
    if (const double *real = value.getIf<double>())
        return QString::number(*real);
    if (const bool *flag = value.getIf<bool>())
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    // A list or a map has no text form here and gives an empty string.
    return value.isNull() ? QStringLiteral("null") : QString();
}

} // namespace

ZelmoraTtsEngineInfo ZelmoraTtsEngineInfo::fromMap(const EncodableMap &map)
{
    ZelmoraTtsEngineInfo info;
    const EncodableValue *speakers = find(map, "speakers");
    // Only an absent, null or non-list value brings in the default voice; a list that is present
    // but empty leaves speakers empty.
    if (const EncodableList *list = speakers ? speakers->getIf<EncodableList>() : nullptr) {
        for (const EncodableValue &speaker : *list)
            info.speakers.append(textOf(speaker));
    } else {
        info.speakers = QStringList {QStringLiteral("F2")};
    }
    info.defaultVoiceIndex = number(map, "defaultVoiceIndex").value_or(0);
    info.defaultNfe = number(map, "defaultNfe").value_or(16);
    info.cpuCores = number(map, "cpuCores").value_or(std::max(1, QThread::idealThreadCount()));
    info.totalMemoryMb = number(map, "totalMemoryMb").value_or(0);
    info.availableMemoryMb = number(map, "availableMemoryMb").value_or(0);
    const EncodableValue *prosody = find(map, "punctuationProsody");
    const bool *flag = prosody ? prosody->getIf<bool>() : nullptr;
    info.punctuationProsody = flag != nullptr && *flag;
    return info;
}
