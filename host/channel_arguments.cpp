/*
 * Looks up call arguments by key without copying the entry: find's pointer leads into the caller's
 * map and lasts only as long as that entry.
 */
#include "host/channel_arguments.h"

const EncodableValue *channelArguments::find(const EncodableMap &arguments, const char *key)
{
    const auto found = arguments.find(EncodableValue(key));
    return found == arguments.end() ? nullptr : &found->second;
}

const std::string *channelArguments::string(const EncodableMap &arguments, const char *key)
{
    const EncodableValue *value = find(arguments, key);
    return value ? value->getIf<std::string>() : nullptr;
}
