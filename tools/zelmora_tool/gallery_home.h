#pragma once

#include "app/models/home/home_root_tab.h"

class QWidget;

// The home page's root navigation bar, the page with its update card and the offline bundle's dialog, drawn from
// fixture data without services.
namespace galleryHome {

// The bar with the tab current; a parent with the picture's settings is given before it is shown.
QWidget *navigationBar(HomeRootTab current, QWidget *parent);
// The page on its home tab as a staff member sees it (the editor button above the bar), with or without the card
// of an optional release over its bottom.
QWidget *homePage(QWidget *parent, int height, bool withUpdateCard);
// The offline bundle's question whether to download every book of the bookshelf too.
QWidget *offlineBundleDialog(QWidget *parent);

} // namespace galleryHome
