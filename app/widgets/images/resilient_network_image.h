#pragma once

#include "app/utils/network/http_headers.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class PictureSourceLoader;
class QUrl;

// How a picture fills its box.
enum class PictureFit {
    Cover, // fills the box, cropping what sticks out
    Contain, // shows the whole picture inside the box
};

// Shows the first loadable picture of a list of sources (assets, local files, network addresses), moving on to the
// next source on any failure, one frame later. After the last one it shows its placeholder and calls the failure
// callback once; with no sources it shows the placeholder at once. Given another list it starts again at the first.
class ResilientNetworkImage : public QWidget {
    Q_OBJECT

public:
    explicit ResilientNetworkImage(PictureSourceLoader &loader, QWidget *parent = nullptr);
    ~ResilientNetworkImage() override;

    // Cleaned as the loader fetches them; the same list after cleaning changes nothing.
    void setSources(const QStringList &sources);
    const QStringList &sources() const { return m_sources; }
    void setFit(PictureFit fit);
    void setPictureAlignment(Qt::Alignment alignment);
    // Rounds the picture's corners (0: square).
    void setCornerRadius(qreal radius);
    // Owned; shown when every source failed, or at once without sources.
    void setPlaceholder(QWidget *placeholder);
    // Owned; shown while a picture loads. Without one nothing is drawn meanwhile.
    void setLoadingPlaceholder(QWidget *placeholder);
    void setOnFailed(std::function<void()> onFailed);
    // Pictures are decoded this many device pixels wide (0: their own size); takes effect from the next load.
    void setDecodeWidth(int devicePixels) { m_decodeWidth = devicePixels; }
    // The header fields of a network source's request; without it none beyond "Accept". The function returns the
    // task of an object that outlives the image (it must not be a capturing lambda coroutine).
    using HeadersFor = std::function<QCoro::Task<HttpHeaders>(QUrl url)>;
    void setHeadersFor(HeadersFor headersFor) { m_headersFor = std::move(headersFor); }
    // Loads the current source again, for example after its file changed.
    void reload() { restart(); }

    // The source whose picture is shown, empty while none is.
    QString shownSource() const { return m_picture ? m_sources.value(m_index) : QString(); }
    bool showsPlaceholder() const { return m_failed; }
    // The decoded picture being shown, null while none is.
    QImage shownPicture() const { return m_picture.value_or(QImage()); }

signals:
    // A source's load starts.
    void sourceTried(const QString &source);
    // A source's picture is shown, or the placeholder after the last source failed.
    void pictureShown(const QString &source);
    void allSourcesFailed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restart();
    void showState();
    QCoro::Task<> loadSource(quint64 generation, QString source);
    void failCurrent(quint64 generation);

    PictureSourceLoader &m_loader;
    QStringList m_sources;
    int m_index = 0;
    quint64 m_generation = 0;
    std::optional<QImage> m_picture;
    bool m_failed = false;
    PictureFit m_fit = PictureFit::Cover;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    QPointer<QWidget> m_placeholder;
    QPointer<QWidget> m_loadingPlaceholder;
    std::function<void()> m_onFailed;
    int m_decodeWidth = 0;
    qreal m_cornerRadius = 0;
    HeadersFor m_headersFor;
    std::optional<QCoro::Task<>> m_loading;
};
