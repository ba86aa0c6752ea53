#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <map>
#include <memory>

// The capture key of every segment of the reading list, by its position in the list: made on first use and kept
// while the reader lives. Each segment's view is wrapped with its key when it is built (in the scroll list or on a
// page), so the key always leads to the segment's view now drawn; the reader finds the segments on screen, and the
// page image where each lies, through them.
class ReaderSegmentCaptureKeys {
public:
    class Key {
    public:
        explicit Key(int position)
            : m_position(position)
        {
        }
        int position() const { return m_position; }
        // The segment's view now, none while it is not built (or on its way out).
        QWidget *view() const;
        // Where the view is drawn inside `surface`, clipped to it; empty when it is not shown there.
        QRect rectIn(const QWidget *surface) const;

    private:
        friend class ReaderSegmentCaptureKeys;
        int m_position;
        QPointer<QWidget> m_view;
    };

    // The segment's key, made on first use.
    Key &keyFor(int position);
    // The segment's key, none before its first use.
    const Key *find(int position) const;
    // Binds the view to the segment's key and gives it back.
    QWidget *wrap(int position, QWidget *view);
    // The segments drawn inside `surface` (partly at least), in list order.
    QList<int> shownIn(const QWidget *surface) const;

private:
    std::map<int, std::unique_ptr<Key>> m_keys;
};
