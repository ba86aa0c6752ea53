#pragma once

#include <QString>
#include <QWidget>

class KazakhSongsPlayerController;
class QVBoxLayout;
struct KazakhSongItem;

// The songs tab's track list: the spinner while the first page loads, the empty-list panel, or one row per song,
// made in batches as the page scrolls towards them, with the load-more row once every loaded song has its row and
// more pages remain.
class KazakhSongsTrackList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBatch = 30;

    explicit KazakhSongsTrackList(KazakhSongsPlayerController &controller, QWidget *parent = nullptr);

    void refresh();
    // Makes the rows again (the script changed, so the tooltips must follow).
    void rebuildAll();
    // Makes rows until those whose top lies above `bottom` (in the list's coordinates) exist.
    void buildRowsUpTo(int bottom);
    int builtRows() const { return m_built; }

private:
    QString signature() const;
    void rebuild();
    void addRows(int count);
    void placeLoadMore();
    QWidget *row(const KazakhSongItem &song);

    KazakhSongsPlayerController &m_controller;
    QVBoxLayout *m_layout;
    QString m_signature;
    int m_built = 0;
    QWidget *m_loadMore = nullptr;
};
