/*
 * Makes a fixed-size, rounded tile with a book icon in its middle, the same for every book, since
 * the book passed in is not read.
 */
#include "app/widgets/profile/profile_book_cover.h"

#include "app/theme/material_icons.h"
#include "app/widgets/kit/material_icon.h"

#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

// The tile has no parent; the caller must put it in a layout or own it.
QWidget *profileBookCover([[maybe_unused]] const BookModel &book, QSize size)
{
    auto *cover = new QWidget;
    cover->setFixedSize(size);
    cover->setAttribute(Qt::WA_StyledBackground);
    cover->setStyleSheet(u"background: #DCE7E1; border-radius: 8px;"_s);
    auto *layout = new QVBoxLayout(cover);
    layout->addWidget(new MaterialIcon(MaterialIcons::menuBook, 28, QColor(0xFF2F654B)), 0, Qt::AlignCenter);
    return cover;
}
