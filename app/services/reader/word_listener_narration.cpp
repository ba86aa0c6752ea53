/*
 * Adapts the book's WordListener to the reader's narration interface, passing on its playing and
 * highlight reports as plain values. The coroutines keep their own share of the listener until the
 * awaited call ends, so they read no member after the wait.
 */
#include "app/services/reader/word_listener_narration.h"

WordListenerNarration::WordListenerNarration(std::shared_ptr<WordListener> listener)
    : m_listener(std::move(listener))
{
}

Subscription WordListenerNarration::onPlayingState(std::function<void(bool)> listener)
{
    return m_listener->onPlayingState([listener = std::move(listener)](const bool &playing) { listener(playing); });
}

Subscription WordListenerNarration::onHighlight(std::function<void(std::optional<qint64>)> listener)
{
    return m_listener->onHighlight([listener = std::move(listener)](const NarrationHighlight &highlight) {
        // A highlight without an index arrives as nullopt, which keeps "nothing highlighted"
        // distinct from index 0.
        listener(highlight.index ? std::optional<qint64>(*highlight.index) : std::nullopt);
    });
}

QCoro::Task<> WordListenerNarration::handleTextTap()
{
    const std::shared_ptr<WordListener> listener = m_listener;
    QCoro::Task<> tapping = listener->handleTextTap();
    co_await std::move(tapping);
}

QCoro::Task<> WordListenerNarration::togglePlayback()
{
    const std::shared_ptr<WordListener> listener = m_listener;
    QCoro::Task<> toggling = listener->togglePlayback();
    co_await std::move(toggling);
}

QCoro::Task<> WordListenerNarration::dispose()
{
    const std::shared_ptr<WordListener> listener = m_listener;
    QCoro::Task<> disposing = listener->dispose();
    co_await std::move(disposing);
}
