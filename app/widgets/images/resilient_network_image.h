#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class PictureSourceLoader;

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
    // Owned; shown when every source failed, or at once without sources.
    void setPlaceholder(QWidget *placeholder);
    // Owned; shown while a picture loads. Without one nothing is drawn meanwhile.
    void setLoadingPlaceholder(QWidget *placeholder);
    void setOnFailed(std::function<void()> onFailed);

    // The source whose picture is shown, empty while none is.
    QString shownSource() const { return m_picture ? m_sources.value(m_index) : QString(); }
    bool showsPlaceholder() const { return m_failed; }

signals:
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
    std::optional<QCoro::Task<>> m_loading;
};
