#pragma once

#include "app/controllers/home/home_search_entry.h"

#include <QWidget>

class PictureSourceLoader;

// One hit: the artwork, the kind chip and badge, the title, the meta line and the description, and a chevron in
// the kind's colour. A click anywhere runs the entry's action.
class HomeSearchResultTile : public QWidget {
    Q_OBJECT
public:
    HomeSearchResultTile(HomeSearchEntry entry, PictureSourceLoader &loader, QWidget *parent = nullptr);

    const HomeSearchEntry &entry() const { return m_entry; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    HomeSearchEntry m_entry;
};
