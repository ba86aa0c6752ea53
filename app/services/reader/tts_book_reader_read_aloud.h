/*
 * Declares the adapter through which the reader drives a ZelmoraTtsBookReader as a
 * ReaderReadAloud. The engine is held by shared pointer because running calls and the wind-down
 * take shares of their own and may finish after the adapter has gone.
 */
#pragma once

#include "app/services/reader/reader_read_aloud.h"

#include <memory>

class ZelmoraTtsBookReader;

// The reader's read-aloud over a ZelmoraTtsBookReader made for the book.
class TtsBookReaderReadAloud : public ReaderReadAloud {
public:
    explicit TtsBookReaderReadAloud(std::shared_ptr<ZelmoraTtsBookReader> reader);
    ~TtsBookReaderReadAloud() override;

    Subscription onChanged(std::function<void()> listener) override;
    const ZelmoraTtsReaderState &state() const override;
    std::optional<ZelmoraTtsKaraokeState> karaoke() const override;
    Subscription onKaraoke(std::function<void()> listener) override;
    QCoro::Task<> stop() override;
    void dispose() override;
    QCoro::Task<> startOrToggle(QList<ZelmoraTtsBookSegment> segments, int startPosition) override;
    QCoro::Task<> startReading(QList<ZelmoraTtsBookSegment> segments, int startPosition) override;
    QCoro::Task<> pause() override;
    QCoro::Task<> resume() override;
    QCoro::Task<> skipNext() override;
    QCoro::Task<> skipPrevious() override;
    QCoro::Task<> setSpeed(double speed) override;
    QCoro::Task<> setVoiceIndex(int index) override;
    bool punctuationProsody() const override;

    // The reference carries no ownership: it stays valid only while the adapter or a running call
    // still holds the engine.
    ZelmoraTtsBookReader &engine() { return *m_reader; }

private:
    std::shared_ptr<ZelmoraTtsBookReader> m_reader;
};
