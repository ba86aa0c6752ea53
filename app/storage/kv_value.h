#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>

// Reads of a value that may have been stored under another kind, for the back ends that keep values unchanged
// (the memory map and the box): a string read gives any value's text form, numbers parse from text, a boolean is
// only ever a boolean. Values are JSON values of the five storable kinds.
namespace kv_value {

using Value = nlohmann::ordered_json;

std::optional<QString> asString(const Value &value);
std::optional<qint64> asInt(const Value &value);
std::optional<bool> asBool(const Value &value);
std::optional<double> asDouble(const Value &value);
std::optional<QStringList> asStringList(const Value &value);

Value fromStringList(const QStringList &list);

} // namespace kv_value
