#include "app/widgets/profile/profile_column.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "tests/support/qstring_printer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace profile_column_test {
namespace {

// A card with a figure and two buttons, as the profile's cards are made.
QWidget *card(const QString &figure)
{
    auto *made = new QWidget;
    auto *row = new QHBoxLayout(made);
    row->addWidget(ScriptTexts::label(made, figure));
    for (const QString &name : {u"first"_s, u"second"_s}) {
        auto *button = new QPushButton(name, made);
        button->setObjectName(name);
        row->addWidget(button);
    }
    return made;
}

TEST(ProfileColumn, AnUnchangedCardStaysAndAChangedOneTakesTheFocusToTheSamePlace)
{
    ProfileColumn column(QMargins(), 8);
    column.place({{u"a"_s, card(u"1"_s)}, {u"b"_s, card(u"2"_s)}});
    column.show();
    QApplication::setActiveWindow(&column);
    const QPointer<QWidget> a = column.card(u"a"_s);
    const QPointer<QWidget> b = column.card(u"b"_s);
    b->findChild<QPushButton *>(u"second"_s)->setFocus(Qt::TabFocusReason);

    // The same figures: both stay.
    EXPECT_TRUE(column.place({{u"a"_s, card(u"1"_s)}, {u"b"_s, card(u"2"_s)}}).isEmpty());
    EXPECT_EQ(column.card(u"a"_s), a.data());
    EXPECT_EQ(column.card(u"b"_s), b.data());

    // The focused card's figure changes: the new card takes its place and the focus goes to its second button.
    const QList<QWidget *> made = column.place({{u"a"_s, card(u"1"_s)}, {u"b"_s, card(u"3"_s)}});
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(column.card(u"a"_s), a.data());
    EXPECT_EQ(column.card(u"b"_s), made[0]);
    EXPECT_EQ(QApplication::focusWidget(), made[0]->findChild<QPushButton *>(u"second"_s));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull());

    // A key that goes takes its card with it; the order follows the keys.
    column.place({{u"c"_s, card(u"4"_s)}, {u"a"_s, card(u"1"_s)}});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(column.card(u"b"_s), nullptr);
    EXPECT_EQ(column.card(u"a"_s), a.data());
    EXPECT_LT(column.layout()->indexOf(column.card(u"c"_s)), column.layout()->indexOf(a));
}

} // namespace
} // namespace profile_column_test
