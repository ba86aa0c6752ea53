/*
 * Maps list positions to the widgets now drawing them, through weak pointers that turn null when a
 * widget is deleted. wrap records a view, and rectIn and shownIn then work from it.
 */
#include "app/widgets/reader/reader_segment_capture_keys.h"

QWidget *ReaderSegmentCaptureKeys::Key::view() const
{
    // A view dropped by its list is hidden before its deferred delete.
    return m_view && !m_view->isHidden() ? m_view.data() : nullptr;
}

QRect ReaderSegmentCaptureKeys::Key::rectIn(const QWidget *surface) const
{
    // The surface must be the view or its ancestor, as mapTo requires.
    const QWidget *shown = view();
    if (!shown || !surface || !shown->isVisibleTo(surface->window())
        || (shown != surface && !surface->isAncestorOf(shown)))
        return {};
    const QRect rect(shown->mapTo(surface, QPoint(0, 0)), shown->size());
    // A view 50 high at y 380 of a 400-high surface leaves 20.
    return rect.intersected(surface->rect());
}

ReaderSegmentCaptureKeys::Key &ReaderSegmentCaptureKeys::keyFor(int position)
{
    // Keys are held by pointer, so references stay good as the map grows.
    std::unique_ptr<Key> &key = m_keys[position];
    if (!key)
        key = std::make_unique<Key>(position);
    return *key;
}

const ReaderSegmentCaptureKeys::Key *ReaderSegmentCaptureKeys::find(int position) const
{
    const auto found = m_keys.find(position);
    return found != m_keys.end() ? found->second.get() : nullptr;
}

QWidget *ReaderSegmentCaptureKeys::wrap(int position, QWidget *view)
{
    // A null view leaves an earlier binding alone.
    if (view)
        keyFor(position).m_view = view;
    return view;
}

QList<int> ReaderSegmentCaptureKeys::shownIn(const QWidget *surface) const
{
    QList<int> shown;
    // The map is sorted by position, which gives the list order.
    for (const auto &[position, key] : m_keys) {
        if (!key->rectIn(surface).isEmpty())
            shown.append(position);
    }
    return shown;
}
