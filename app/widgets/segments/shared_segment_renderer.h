#pragma once

#include "app/models/segments/segment_model.h"
#include "app/widgets/segments/segment_media_services.h"
#include "app/widgets/segments/shared_segment_options.h"

#include <QUrl>
#include <QWidget>

// Draws one segment wherever content is shown (book pages, articles, the editor's preview), by its kind: a
// divider, a picture, a video, a book card, a table or text, each inside its host's spacing. Built once from its
// inputs; hosts build a new one when an input changes. Nothing is cached between builds.
class SharedSegmentRenderer : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Divider, Image, Video, VideoPlaceholder, BookCard, Table, Text };

    SharedSegmentRenderer(
        Segment segment, SharedSegmentOptions options, SegmentMediaServices services = {}, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The view of the segment inside the spacing.
    QWidget *content() const { return m_content; }

    // The kind a segment is drawn as (a video whose address is not playable draws the placeholder).
    static Kind kindOf(const Segment &segment, QStringView siteOrigin);
    // The one address of a video segment ("url", else "source") on the site origin, when it may be played:
    // https, or plain http on the regional twin's host; none for every other scheme ("file:", "data:", "blob:").
    static std::optional<QUrl> playableVideoUrl(const Segment &segment, QStringView siteOrigin);
    // The picture address of an image segment: "url", else its image path, else "source".
    static QString imageAddress(const Segment &segment);
    // The grey "Видео табылмады" box; flat drawing leaves out its fill and rounding.
    static QWidget *buildPlaceholder(bool flatRendering, const SegmentRenderOptions &render);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    QWidget *build(const Segment &segment, const SharedSegmentOptions &options, const SegmentMediaServices &services);

    Kind m_kind = Kind::Text;
    QWidget *m_content = nullptr;
};
