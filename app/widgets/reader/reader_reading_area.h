#pragma once

#include "app/platform/players/audio_player.h"
#include "app/utils/async/subscription.h"
#include "app/utils/reader/reader_palette.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/reader/reader_segment_capture_keys.h"
#include "app/widgets/segments/segment_media_services.h"
#include "app/widgets/segments/segment_settings.h"

#include <QPointer>
#include <QStackedWidget>
#include <optional>

class BookImageFiles;
class Clock;
class ReaderBookArea;
class ReaderScrollList;
class ReaderScrollSurface;
class ReaderSegmentFactory;
class WordViewerState;

// The reader's reading area in both modes: the scroll list of segments, or the book of pages turned with a curl.
// It builds every segment with its live marks, the book's pages with their heads, footers, ribbons and cues, and
// the long-press sheet with copy and underline. The screen places it under its bars and calls refresh when the
// state or the settings change; the colours come from the settings above it.
class ReaderReadingArea : public QStackedWidget {
    Q_OBJECT

public:
    struct Services {
        Clock &clock;
        AudioPlayerFactory players {};
        SegmentMediaServices media {};
        // The book's picture files; none draws pictures through the shared renderer.
        BookImageFiles *imageFiles = nullptr;
    };

    // What the area draws with, from the settings.
    struct Look {
        SegmentSettings settings;
        bool rightToLeft = false;
        bool soundOn = true;
        ReaderPalette palette;
    };

    static constexpr int kBottomSpace = 30;
    // The read-aloud dock floats over the text.
    static constexpr int kReadAloudBottomSpace = 140;

    ReaderReadingArea(WordViewerState &state, Services services, QWidget *parent = nullptr);
    ~ReaderReadingArea() override;

    void refresh();
    // One segment's content changed where it stands: its page, or its item in the list, is made again alone.
    void refreshSegment(int position);
    Look look() const;

    ReaderScrollSurface *scrollSurface() const { return m_scrollSurface; }
    ReaderScrollList *scrollList() const;
    ReaderBookArea *bookArea() const { return m_bookArea; }
    // A page of page mode, 0-based, as the page-turn view makes it.
    QWidget *buildBookPage(int index) const;
    QWidget *buildSegment(int position) const;

    void showSegmentActions(int position);
    // The segments on screen: those whose views show in the scroll list's viewport, or the page's in page mode.
    QList<int> visibleSegmentPositions() const;
    // Every segment's capture key; each built segment view is wrapped with its own.
    const ReaderSegmentCaptureKeys &captureKeys() const { return m_captureKeys; }
    DraggableBottomSheet *actionSheet() const { return m_sheet; }
    // Copies a segment's text and tells so for 2 seconds.
    void copySegment(int position);

private:
    struct Signature {
        const void *segments = nullptr;
        qsizetype count = 0;
        SegmentSettings settings;
        bool rightToLeft = false;
        bool pageMode = false;
        std::optional<int> ttsPosition;
        std::optional<qint64> narrationIndex;
        std::optional<int> searchHit;
        bool exporting = false;
        bool canEdit = false;
        quint64 editing = 0;
        std::optional<QString> userId;
        qsizetype bookmarks = 0;

        bool operator==(const Signature &) const = default;
    };

    Signature signatureNow() const;
    ReaderSegmentFactory factory(qreal contentWidth) const;
    void refreshKaraoke();

    WordViewerState &m_state;
    Services m_services;
    ReaderScrollSurface *m_scrollSurface;
    ReaderBookArea *m_bookArea;
    std::optional<Signature> m_shown;
    QPointer<DraggableBottomSheet> m_sheet;
    // Filled as segments are built, by the const builders too.
    mutable ReaderSegmentCaptureKeys m_captureKeys;
    Subscription m_karaoke;
    bool m_karaokeBound = false;
};
