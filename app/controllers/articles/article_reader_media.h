#pragma once

#include "app/controllers/articles/article_reader_exit.h"
#include "app/models/media/media_insert_result.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

class Clock;

// An editor's pictures, videos and thumbnail added from the reader: a triple tap or three fingers open the
// media insert dialog once; an inserted picture or video is appended to the document and waits for the save; a
// new thumbnail is sent at once with the document.
class ArticleReaderMedia : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTapGap {750};

    struct Hooks {
        std::function<bool()> isShown;
        // The media insert dialog; none when it was closed without a result.
        std::function<QCoro::Task<std::optional<MediaInsertResult>>()> showDialog;
        std::function<QCoro::Task<std::optional<ArticleModel>>(ArticleContentUpdate update)> updateContent;
        std::function<void(QString message, ArticleReaderExit::Tone tone)> notify;
        // Drops the open inline field.
        std::function<void()> closeInlineEditor;
    };

    ArticleReaderMedia(Clock &clock, ArticleReaderState &state, Hooks hooks, QObject *parent = nullptr);

    // An editor's tap; the third within 750 ms gaps opens the dialog.
    void registerTap();
    // Three fingers down at once.
    void multiTouch();
    QCoro::Task<> openMediaInsertDialog();
    QCoro::Task<> applyArticleThumbnail(MediaInsertResult result);
    bool isDialogOpen() const { return m_dialogOpen; }

    static ordered_json buildMediaSegment(
        const MediaInsertResult &result, qint64 index, const QString &insertedBy, const QString &insertedAt);
    // Every image tagged "THUMBNAIL", last first; the number removed.
    static int removeThumbnailSegments(EditableSegmentsDocument &document);

private:
    bool isShown() const { return !m_hooks.isShown || m_hooks.isShown(); }
    void notify(const QString &message, ArticleReaderExit::Tone tone) const;
    QString nowLocalIso() const;

    Clock &m_clock;
    QPointer<ArticleReaderState> m_state;
    Hooks m_hooks;
    int m_taps = 0;
    std::optional<qint64> m_lastTapMicros;
    bool m_dialogOpen = false;
};
