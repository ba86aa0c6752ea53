#pragma once

#include "app/services/read_aloud/word_listener.h"
#include "app/services/reader/reader_narration.h"

#include <memory>

// The reader's narration over the book's WordListener. The listener is shared with its own disposal, which may
// still run when the screen that started it has gone.
class WordListenerNarration : public ReaderNarration {
public:
    explicit WordListenerNarration(std::shared_ptr<WordListener> listener);

    Subscription onPlayingState(std::function<void(bool)> listener) override;
    Subscription onHighlight(std::function<void(std::optional<qint64>)> listener) override;
    QCoro::Task<> handleTextTap() override;
    QCoro::Task<> togglePlayback() override;
    QCoro::Task<> dispose() override;

private:
    std::shared_ptr<WordListener> m_listener;
};
