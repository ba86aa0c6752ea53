/*
 * Walks a list of sources one at a time: restart() begins at the first, loadSource() asks the
 * loader's cache and then the loader, and failCurrent() moves on or gives up. Each restart raises
 * m_generation, and work that resumes later compares its own number with it, so a load for an
 * older list drops out without touching the widget. m_picture and m_failed hold the state between
 * them: while neither is set, a picture is loading.
 */
#include "app/widgets/images/resilient_network_image.h"

#include "app/services/images/picture_source_loader.h"
#include "app/utils/async/next_turn.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

ResilientNetworkImage::ResilientNetworkImage(PictureSourceLoader &loader, QWidget *parent)
    : QWidget(parent)
    , m_loader(loader)
{
    setObjectName(QStringLiteral("resilientNetworkImage"));
    // There are no sources yet, so the widget starts in the failed state and shows a placeholder
    // as soon as it gets one.
    restart();
}

ResilientNetworkImage::~ResilientNetworkImage() = default;

void ResilientNetworkImage::setSources(const QStringList &sources)
{
    const QStringList cleaned = PictureSourceLoader::cleanSources(sources);
    // Setting a list that has already failed does not retry it; reload() does, from the first
    // source.
    if (cleaned == m_sources)
        return;
    m_sources = cleaned;
    restart();
}

void ResilientNetworkImage::setFit(PictureFit fit)
{
    m_fit = fit;
    update();
}

void ResilientNetworkImage::setPictureAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ResilientNetworkImage::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void ResilientNetworkImage::setPlaceholder(QWidget *placeholder)
{
    delete m_placeholder;
    m_placeholder = placeholder;
    if (placeholder)
        placeholder->setParent(this);
    // QWidget::setParent() hides the widget, so it has to be sized and, if the state calls for it,
    // shown again here.
    showState();
}

void ResilientNetworkImage::setLoadingPlaceholder(QWidget *placeholder)
{
    delete m_loadingPlaceholder;
    m_loadingPlaceholder = placeholder;
    if (placeholder)
        placeholder->setParent(this);
    showState();
}

void ResilientNetworkImage::setOnFailed(std::function<void()> onFailed)
{
    m_onFailed = std::move(onFailed);
}

void ResilientNetworkImage::restart()
{
    // Raised even for an empty list, so that a load still under way for the former list cannot
    // show its picture afterwards.
    const quint64 generation = ++m_generation;
    m_index = 0;
    m_picture.reset();
    // An empty list fails here without allSourcesFailed() or the callback, which come only from
    // failCurrent().
    m_failed = m_sources.isEmpty();
    if (m_failed) {
        m_loading.reset();
        showState();
        return;
    }
    // The loading state goes first because a QCoro task runs at once until it first suspends: a
    // cached picture may already be shown when emplace() gets its task.
    showState();
    m_loading.emplace(loadSource(generation, m_sources.front()));
}

// The source is taken by value: the coroutine outlives the call, and a reference into m_sources
// would dangle once the list is replaced.
QCoro::Task<> ResilientNetworkImage::loadSource(quint64 generation, QString source)
{
    QPointer self = this;
    emit sourceTried(source);
    if (!self)
        co_return;
    PictureRequest request {source, m_decodeWidth};
    if (m_headersFor && (source.startsWith(u"https://") || source.startsWith(u"http://"))) {
        QCoro::Task<HttpHeaders> building = m_headersFor(QUrl(source));
        request.headers = co_await std::move(building);
        if (!self || generation != m_generation)
            co_return;
    }
    // A hit here needs no suspension, so the loading placeholder does not flash up for a cached
    // picture unless header fields were awaited first.
    std::optional<QImage> image = m_loader.cached(request);
    if (!image) {
        QCoro::Task<std::optional<QImage>> loading = m_loader.load(std::move(request));
        image = co_await std::move(loading);
        if (!self || generation != m_generation)
            co_return; // gone, or given other sources meanwhile
    }
    if (!image) {
        // The next source is tried after this frame, as a failing image reports its error.
        runOnNextTurn([self, generation] {
            if (self)
                self->failCurrent(generation);
        });
        co_return;
    }
    m_picture = std::move(*image);
    showState();
    update();
    emit pictureShown(source);
}

// With three sources, a failure at index 1 finds 2 < 3 and starts the third; a failure at index 2
// finds 3 < 3 false and ends the list.
void ResilientNetworkImage::failCurrent(quint64 generation)
{
    if (generation != m_generation)
        return;
    if (m_index + 1 < m_sources.size()) {
        ++m_index;
        m_loading.emplace(loadSource(generation, m_sources.at(m_index)));
        return;
    }
    m_failed = true;
    showState();
    emit allSourcesFailed();
    if (m_onFailed) {
        // Once, after the frame that shows the placeholder.
        QPointer self = this;
        runOnNextTurn([self, generation] {
            // Checked again because another list may have been set, or the callback cleared, since
            // this was scheduled.
            if (self && generation == self->m_generation && self->m_onFailed)
                self->m_onFailed();
        });
    }
}

void ResilientNetworkImage::showState()
{
    const bool loading = !m_failed && !m_picture;
    if (m_placeholder) {
        m_placeholder->setGeometry(rect());
        m_placeholder->setVisible(m_failed);
    }
    if (m_loadingPlaceholder) {
        m_loadingPlaceholder->setGeometry(rect());
        m_loadingPlaceholder->setVisible(loading);
    }
    update();
}

void ResilientNetworkImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showState();
}

void ResilientNetworkImage::paintEvent(QPaintEvent *)
{
    if (!m_picture || m_picture->isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF box = size();
    // A 400 by 200 picture in a 100 by 100 box becomes 200 by 100 with Cover, centred at x = -50,
    // and 100 by 50 with Contain, centred at y = 25.
    QSizeF drawn = QSizeF(m_picture->size())
                       .scaled(box, m_fit == PictureFit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    qreal x = (box.width() - drawn.width()) / 2;
    qreal y = (box.height() - drawn.height()) / 2;
    // With Cover the alignment chooses what is cropped: AlignLeft keeps the picture's left edge
    // and cuts the right.
    if (m_alignment & Qt::AlignLeft)
        x = 0;
    else if (m_alignment & Qt::AlignRight)
        x = box.width() - drawn.width();
    if (m_alignment & Qt::AlignTop)
        y = 0;
    else if (m_alignment & Qt::AlignBottom)
        y = box.height() - drawn.height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    } else {
        painter.setClipRect(rect());
    }
    painter.drawImage(QRectF(QPointF(x, y), drawn), *m_picture);
}
