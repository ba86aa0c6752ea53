/*
 * Builds an ordered list of addresses for one cover and hands it to a child image widget, while
 * two coroutines look after the cached file: one asks the cover source to fetch it, the other
 * looks up where it is stored. When the lookup ends on another path or a changed file signature,
 * the list is rebuilt and loading starts again at the first source. Both may finish after the
 * widget is gone or shows another book, so they check for that after waiting and before touching
 * members. The decoration, with the download animation inside it, lies over the picture.
 */
#include "app/widgets/books/book_thumbnail.h"

#include "app/services/books/book_cover_source.h"
#include "app/services/books/book_repository.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/utils/books/book_id.h"
#include "app/widgets/books/book_cover_decoration.h"
#include "app/widgets/books/book_cover_placeholder.h"
#include "app/widgets/books/book_download_animation.h"
#include "app/widgets/books/book_glyph.h"
#include "app/widgets/images/resilient_network_image.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainterPath>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Trims the text and drops the leading slash of a packed path, so "/assets/a.png" and
// "assets/a.png" both give "assets/a.png" and count as one source.
QString packedPathWithoutSlash(QString path)
{
    path = path.trimmed();
    if (path.startsWith(u"/assets/"))
        path.remove(0, 1);
    return path;
}

} // namespace

// The record's cover path is read from m_book, not from the parameter, which has been moved from
// by then; this relies on m_book being declared before m_localCoverPath.
BookThumbnail::BookThumbnail(BookModel book, QSize size, Clock &clock, BookThumbnailOptions options, QWidget *parent,
    BookCoverSource *covers, PictureSourceLoader *loader)
    : QWidget(parent)
    , m_book(std::move(book))
    , m_options(options)
    , m_covers(covers ? *covers : BookRepository::instance())
    , m_loader(loader ? *loader : PictureSourceLoader::shared())
    , m_clock(clock)
    , m_localCoverPath(m_book.localCoverPath.value_or(QString()))
    , m_image(new ResilientNetworkImage(m_loader, this))
    , m_decoration(new BookCoverDecoration(this))
{
    setObjectName(u"bookThumbnail"_s);
    setFixedSize(size);
    m_image->setFit(PictureFit::Cover);
    m_image->setCornerRadius(8);
    m_image->setPlaceholder(new BookCoverPlaceholder(BookCoverPlaceholder::Kind::Final));
    m_image->setLoadingPlaceholder(new BookCoverPlaceholder(BookCoverPlaceholder::Kind::Loading));
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The lambda holds the cover source rather than this, so a header request needs only the
    // source to be alive, and that one must outlive the cover anyway.
    BookCoverSource *source = &m_covers;
    // Not a coroutine itself: it hands back the task of the long-lived cover source.
    m_image->setHeadersFor([source](QUrl url) { return source->coverRequestHeaders(std::move(url)); });
    // The decode width is in device pixels: a cover 100 wide on a screen with ratio 1.5 asks for
    // 150.
    m_image->setDecodeWidth(qRound(size.width() * devicePixelRatioF()));
    layoutChildren();
    // The first list comes from the path in the book's record, so loading need not wait for the
    // lookup, which corrects the path later.
    rebuildSources();
    m_resolving.emplace(resolveLocalCoverPath());
    primeLocalCache();
}

BookThumbnail::~BookThumbnail() = default;

QString BookThumbnail::appendVersionQuery(const QString &url, qint64 updatedAt)
{
    if (updatedAt <= 0)
        return url;
    QUrl parsed(url);
    if (!parsed.isValid() || (parsed.scheme() != u"http" && parsed.scheme() != u"https"))
        return url;
    QUrlQuery query(parsed);
    // An existing "v" goes first so that one remains: with 7, the query "v=3&s=m" becomes
    // "s=m&v=7".
    query.removeAllQueryItems(u"v"_s);
    query.addQueryItem(u"v"_s, QString::number(updatedAt));
    parsed.setQuery(query);
    return parsed.toString(QUrl::FullyEncoded);
}

QStringList BookThumbnail::buildSources(const BookModel &book, const QString &localCoverPath, bool useBundledCovers)
{
    QStringList sources;
    const auto add = [&sources](const QString &source) {
        // The book's addresses may turn out equal once the version is added; a repeat is dropped
        // and the earlier place in the order is kept.
        if (!sources.contains(source))
            sources << source;
    };
    const auto addUrl = [&book, &add](const std::optional<QString> &text) {
        if (!text)
            return;
        QString value = packedPathWithoutSlash(*text);
        if (value.isEmpty())
            return;
        if (value.startsWith(u"http://") || value.startsWith(u"https://"))
            value = appendVersionQuery(value, book.updatedAt);
        // Relative paths are dropped: their absolute form comes through the valid thumbnail address.
        if (value.startsWith(u"assets/") || value.startsWith(u"http://") || value.startsWith(u"https://"))
            add(value);
    };
    const QString local = packedPathWithoutSlash(localCoverPath);
    if (!local.isEmpty()) {
        // A packed path is taken as it is, while a path on disk counts only if the file exists at
        // this moment.
        if (local.startsWith(u"assets/"))
            add(local);
        else if (QFileInfo::exists(local))
            add(u"file://"_s + local);
    }
    // Packed covers are named by the book's identifier, so only a valid one may become part of the path.
    if (useBundledCovers && isValidBookId(book.id.trimmed())) {
        // Which format a packed cover has is not checked here, so all four names go in as
        // candidates, ".png" first.
        for (const char *extension : {".png", ".jpg", ".jpeg", ".webp"})
            addUrl(kPackedCoverPrefix + book.id.trimmed() + QLatin1StringView(extension));
    }
    addUrl(book.thumbnailUrl);
    addUrl(book.coverUrl);
    addUrl(book.getValidThumbnailUrl());
    return sources;
}

std::optional<QString> BookThumbnail::localCoverFileSignature(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified().toUTC();
    if (!modified.isValid())
        return path;
    // Size and time reveal a file rewritten under the same name: "a.jpg:2048:1000" becomes
    // "a.jpg:2048:5000" when only the time moved.
    return path + u':' + QString::number(info.size()) + u':' + QString::number(modified.toMSecsSinceEpoch());
}

void BookThumbnail::rebuildSources()
{
    m_sources = buildSources(m_book, m_localCoverPath, m_options.useBundledCovers);
    // The lists are compared as the image widget holds them. They are equal when a cover file was
    // rewritten in place, since its path stays the same, and then only the explicit reload reads
    // it anew.
    const QStringList before = m_image->sources();
    m_image->setSources(m_sources);
    if (m_image->sources() == before)
        m_image->reload(); // a rebuild starts again at the first source, even over an equal list
}

void BookThumbnail::primeLocalCache()
{
    // The key covers what decides which cover to fetch. A record that differs only in other
    // fields, such as the local path, gives the same key and asks for nothing.
    const QString key = m_book.id.trimmed() + u'|' + m_book.thumbnailUrl.value_or(QString()) + u'|'
        + m_book.coverUrl.value_or(QString()) + u'|' + QString::number(m_book.updatedAt);
    if (m_primedKey == key)
        return;
    // Stored before the request starts and kept if it fails, so a failed fetch is not repeated
    // until the key changes.
    m_primedKey = key;
    emit coverCacheAsked(m_book.id);
    m_caching.emplace(cacheCoverLocallyAndRefresh(m_book));
}

// The book comes by value because setBook may replace m_book during the wait; the copy also tells
// afterwards whether the same book is still shown. The lookup runs after a failed fetch too.
QCoro::Task<> BookThumbnail::cacheCoverLocallyAndRefresh(BookModel book)
{
    QPointer self = this;
    try {
        QCoro::Task<bool> caching = m_covers.cacheCoverForBook(book);
        co_await std::move(caching);
    } catch (const std::exception &) {
        // The cover stays on its other sources.
    }
    if (!self || self->m_book.id != book.id)
        co_return;
    QCoro::Task<> resolving = resolveLocalCoverPath();
    co_await std::move(resolving);
}

QCoro::Task<> BookThumbnail::resolveLocalCoverPath()
{
    QPointer self = this;
    const QString bookId = m_book.id;
    std::optional<QString> stored;
    try {
        QCoro::Task<std::optional<QString>> reading = m_covers.localCoverPathForBook(bookId);
        stored = co_await std::move(reading);
    } catch (const std::exception &) {
    }
    // self is tested first, as m_book may be read only while the widget exists.
    if (!self || m_book.id != bookId)
        co_return; // gone, or showing another book
    // The cover source's answer wins; the record's path steps in when it gives none or throws.
    QString path = stored.value_or(m_book.localCoverPath.value_or(QString())).trimmed();
    // A packed "assets/" path names no file here, so it counts as none from now on.
    if (path.isEmpty() || !QFileInfo::exists(path))
        path.clear();
    const std::optional<QString> signature = localCoverFileSignature(path);
    // Without this check each lookup would restart the picture. No signature is held at first, so
    // the first lookup that finds a file rebuilds even if its path equals the record's.
    if (path == m_localCoverPath && signature == m_localCoverSignature)
        co_return;
    if (!path.isEmpty() && path == m_localCoverPath)
        m_loader.evict(u"file://"_s + path); // only the file changed: read it again
    m_localCoverPath = path;
    m_localCoverSignature = signature;
    rebuildSources();
}

void BookThumbnail::setBook(BookModel book)
{
    const BookModel old = std::exchange(m_book, std::move(book));
    const bool idChanged = old.id != m_book.id;
    const bool refetch = idChanged || old.thumbnailUrl != m_book.thumbnailUrl || old.coverUrl != m_book.coverUrl
        || old.updatedAt != m_book.updatedAt;
    const bool pathChanged = old.localCoverPath != m_book.localCoverPath;
    // A new book or a new path in the record makes the looked-up path stale. Otherwise that path
    // stays, so a mere change of address does not lose the cached file.
    if (idChanged || pathChanged) {
        m_localCoverPath = m_book.localCoverPath.value_or(QString());
        m_localCoverSignature.reset();
    }
    if (refetch || pathChanged)
        rebuildSources();
    if (refetch)
        primeLocalCache();
    // Runs even for an equal record, so a file rewritten in place is noticed here as well.
    m_resolving.emplace(resolveLocalCoverPath());
    layoutChildren();
}

void BookThumbnail::setDownloading(bool downloading, double progress)
{
    m_downloading = downloading;
    m_progress = progress;
    if (!downloading) {
        delete m_animation;
        m_animation = nullptr;
    } else if (!m_animation) {
        // The animation gets 0.8 of the cover's width once, when it is created (96 for a cover 120
        // wide); later calls change only its progress.
        m_animation = new BookDownloadAnimation(m_clock, progress, 0.8 * width(), m_decoration);
        m_animation->show();
    } else {
        m_animation->setProgress(progress);
    }
    layoutChildren();
}

bool BookThumbnail::showsBadge() const
{
    return m_options.showDownloadBadge && !m_book.isDownloaded && !m_downloading;
}

// Badge, darkening and positions are worked out anew from the members, so this must follow each
// change of book, download state or size.
void BookThumbnail::layoutChildren()
{
    m_image->setGeometry(rect());
    m_decoration->setGeometry(rect());
    m_decoration->raise();
    m_decoration->setBadge(showsBadge());
    m_decoration->setDarkened(m_downloading);
    if (m_animation)
        m_animation->move((width() - m_animation->width()) / 2, (height() - m_animation->height()) / 2);
}

void BookThumbnail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void BookThumbnail::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the cover is no tap, so dragging off it cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}
