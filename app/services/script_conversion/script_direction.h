#pragma once

#include <QString>

// The AI hub's choice of conversion direction.
enum class ScriptDirection { kyrToZaze, zazeToKyr };

inline QString scriptDirectionText(ScriptDirection direction)
{
    return direction == ScriptDirection::kyrToZaze ? QStringLiteral("ScriptDirection.kyrToZaze")
                                                   : QStringLiteral("ScriptDirection.zazeToKyr");
}
