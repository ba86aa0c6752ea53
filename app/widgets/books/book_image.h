#pragma once

#include "app/utils/async/clock_timer.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class BookImageFiles;
class Clock;
class PictureSourceLoader;

// Where an in-book picture may go: the reader's width, the height limit for pictures without a display size
// (none: no limit) and the display size the content gives.
struct BookImageLayout {
    qreal maxWidth = 0;
    std::optional<qreal> maxHeight {};
    std::optional<qreal> width {};
    std::optional<qreal> height {};
};

// One picture of a book inside the reader, always shown from the book's images folder (fetched there first when
// missing). Until it is ready, and when it cannot be had, it takes no room, so the text flows on without a gap.
// A ready picture fades in once per view and, when allowed, opens full screen on a tap.
class BookImage : public QWidget {
    Q_OBJECT

public:
    enum class LoadingState { Loading, Loaded, Error };
    // Opens a picture file full screen over the page that holds `context`; set by the full-screen viewer.
    using FullScreenOpener = std::function<void(QWidget *context, const QString &path)>;

    static constexpr qreal kVerticalSpace = 8;
    static constexpr std::chrono::milliseconds kFade {300};

    // files, clock and loader are borrowed and must outlive the view (loader: the process's when null).
    BookImage(QString imageSource, BookImageFiles &files, BookImageLayout layout, bool enableFullScreen, Clock &clock,
        QWidget *parent = nullptr, PictureSourceLoader *loader = nullptr);
    ~BookImage() override;

    // Loads again when the source differs; a load that ends after a change is dropped.
    void setImageSource(QString imageSource);
    void setEnableFullScreen(bool enabled) { m_enableFullScreen = enabled; }

    static void setFullScreenOpener(FullScreenOpener opener);

    LoadingState loadingState() const { return m_state; }
    const std::optional<QString> &localPath() const { return m_localPath; }
    // The box the picture is drawn in (empty while there is none).
    QSizeF pictureBox() const { return m_box; }
    qreal opacity() const { return m_opacity; }

    QSize sizeHint() const override;

    // The drawn size: contain in exactly width × height when both are given, else the picture's own size scaled
    // down (never up) to fit maxWidth and maxHeight.
    static QSizeF displayBox(QSizeF picture, const BookImageLayout &layout);

signals:
    void stateChanged(BookImage::LoadingState state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> loadImage(quint64 generation, QString source);
    QCoro::Task<> setImageLoaded(quint64 generation, QString path);
    void fail(quint64 generation);
    void applySize();
    void startFade();

    QString m_source;
    BookImageFiles &m_files;
    BookImageLayout m_layout;
    bool m_enableFullScreen;
    Clock &m_clock;
    PictureSourceLoader &m_loader;
    LoadingState m_state = LoadingState::Loading;
    std::optional<QString> m_localPath;
    QImage m_picture;
    QSizeF m_box;
    quint64 m_generation = 0;
    qreal m_opacity = 0;
    bool m_fadeStarted = false;
    qint64 m_fadeStartMicros = 0;
    ClockTimer m_fadeTimer;
    std::optional<QCoro::Task<>> m_loading;
};
