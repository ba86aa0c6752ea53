/*
 * Forwards both static conversions to kz2zazeConverter and holds no state of its own between
 * calls.
 */
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"

#include "app/utils/cyrillic_to_zaze/kz2zaze_converter.h"

QString Kz2ZazeService::kz2zaze(const QString &text)
{
    return kz2zazeConverter::convert(text);
}

QString Kz2ZazeService::kz2zazeKazakhOnly(const QString &text)
{
    return kz2zazeConverter::convertKazakhOnly(text);
}
