#pragma once

#include "app/models/read_aloud/zelmora_tts_karaoke_state.h"
#include "app/models/read_aloud/zelmora_tts_reader_state.h"
#include "app/models/segments/segment_model.h"
#include "app/widgets/segments/segment_media_services.h"
#include "app/widgets/segments/shared_segment_options.h"

#include <functional>
#include <optional>

class BookImageFiles;
class Clock;
class ReaderEditingState;
class ReaderSegmentView;

// Builds the reader's view of one segment by its kind (divider, picture, anything else through the shared
// renderer) with the live marks: read-aloud karaoke, the narration highlight, the search hit and edited text.
// While a PDF export runs no mark shows and text is drawn flat.
class ReaderSegmentFactory {
public:
    struct Inputs {
        // The renderer's shared inputs: settings, the script transform and direction; flat drawing is set here.
        SegmentRenderOptions render;
        SegmentMediaServices media;
        // The book's picture files; none draws pictures through the shared renderer.
        BookImageFiles *imageFiles = nullptr;
        Clock *clock = nullptr;
        qreal screenHeight = 800;
        // The width pictures may take.
        qreal contentWidth = 700;

        std::optional<int> ttsPosition;
        std::optional<ZelmoraTtsKaraokeState> karaoke;
        ZelmoraTtsReaderState readerState;
        std::optional<qint64> narrationIndex;
        std::optional<int> searchHit;
        bool pdfExport = false;
        bool canEdit = false;
        bool isAdmin = false;
        std::optional<QString> userId;

        std::function<void(int position)> longPress;
        // The editing tools: the inline editor, the bulk selector and the image-edit overlay they show, and where
        // an editor's double click goes; null shows none.
        ReaderEditingState *editing = nullptr;
    };

    explicit ReaderSegmentFactory(Inputs inputs);

    const Inputs &inputs() const { return m_inputs; }
    // The renderer options every segment is drawn with.
    SharedSegmentOptions rendererOptions() const;
    ReaderSegmentView *build(const Segment &segment, int position) const;

private:
    QWidget *buildImage(const Segment &segment) const;
    QWidget *buildInlineEditor() const;

    Inputs m_inputs;
};
