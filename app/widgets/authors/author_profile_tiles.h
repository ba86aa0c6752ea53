#pragma once

#include "app/models/authors/author_article_item.h"
#include "app/models/authors/author_web_material.h"
#include "app/models/media/uploaded_media_item.h"
#include "app/theme/discovery_colors.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class ZazeText;

// The pieces of the author profile page: texts in the reader's script, section titles, notes and the tiles of
// articles, outside links and media. Each tile runs its action when tapped.
namespace authorProfileTiles {

ZazeText *text(const QString &text, qreal size, int weight, const QColor &color, std::optional<int> maxLines = {},
    QWidget *parent = nullptr);
// The title in bold (18) over a smaller subtitle (12).
QWidget *sectionTitle(const QString &title, const QString &subtitle, const DiscoveryColors &colors);
// A glass card holding one text.
QWidget *note(const QString &text, const DiscoveryColors &colors);
// The story icon for the type "story" exactly (case-sensitive), else the article icon; the label, title and
// summary; a chevron.
QWidget *articleTile(const AuthorArticleItem &item, const DiscoveryColors &colors, std::function<void()> onTap);
// The label in a tinted badge, the source with "↗", the title and up to three lines of snippet.
QWidget *webMaterialTile(const AuthorWebMaterial &material, const DiscoveryColors &colors, std::function<void()> onTap);
// Headphones for audio, else a play circle; the title and "Аудио" or "Видео".
QWidget *mediaTile(
    const UploadedMediaItem &item, const QString &label, const DiscoveryColors &colors, std::function<void()> onTap);

} // namespace authorProfileTiles
