/*
 * Gives each insert type its fixed text; Video leaves the switch, so a value outside the enum
 * shares its text.
 */
#include "app/models/media/media_insert_result.h"

QString mediaInsertTypeText(MediaInsertType type)
{
    switch (type) {
    case MediaInsertType::Thumbnail:
        return QStringLiteral("MediaInsertType.thumbnail");
    case MediaInsertType::InlineImage:
        return QStringLiteral("MediaInsertType.inlineImage");
    case MediaInsertType::Video:
        break;
    }
    return QStringLiteral("MediaInsertType.video");
}
