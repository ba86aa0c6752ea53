/*
 * Keeps a vertical stack of cards steady while its owner makes them anew on each refresh. An
 * incoming card is reduced to a text that describes its widget tree; place() compares this with
 * the text stored for the same key and either deletes the new copy or swaps it in. Cards left
 * unmatched are retired, and the layout is then put in the order of the incoming list. m_shown
 * ties it together: it holds that order, and each text in it dates from the card's arrival, not
 * from its present state.
 */
#include "app/widgets/profile/profile_column.h"

#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/retire_widget.h"
#include "app/widgets/profile/profile_percentile_gauge.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Direct children only, in creation order, without menus or dialogs, which are windows of their
// own although they have a parent. describe(), placeOf() and widgetAt() share this list, so an
// index taken from one card means the same in another.
QList<QWidget *> childWidgets(const QWidget *widget)
{
    QList<QWidget *> children;
    for (QObject *child : widget->children()) {
        if (auto *childWidget = qobject_cast<QWidget *>(child); childWidget && !childWidget->isWindow())
            children << childWidget;
    }
    return children;
}

// Appends the widget and then its children, depth first. The braces keep the nesting apart: two
// siblings give another text than a parent with one child.
void describe(const QWidget *widget, QString &out)
{
    out += QString::fromLatin1(widget->metaObject()->className()) + u'|' + widget->objectName();
    // Qt marks a widget that was not shown yet as hidden too, so the explicit flag is needed to
    // pick out those hidden by a call.
    if (widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->testAttribute(Qt::WA_WState_Hidden))
        out += u"|hidden"_s;
    // Set on the widget that was itself disabled, not on children that are disabled through their
    // parent.
    if (widget->testAttribute(Qt::WA_ForceDisabled))
        out += u"|disabled"_s;
    out += u'|' + widget->styleSheet() + u'|' + widget->toolTip();
    // A recorded source text wins over the text on the widget. The test is for null, so a source
    // that is empty but present still counts.
    const QString source = ScriptTexts::sourceText(widget);
    if (!source.isNull())
        out += u"|text:"_s + source;
    else if (const auto *label = qobject_cast<const QLabel *>(widget))
        out += u"|text:"_s + label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        out += u"|text:"_s + button->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        out += button->isChecked() ? u"|checked"_s : QString();
    if (const auto *bar = qobject_cast<const QProgressBar *>(widget))
        out += u"|bar:%1/%2"_s.arg(bar->value()).arg(bar->maximum());
    if (const auto *text = qobject_cast<const ZazeText *>(widget))
        out += u"|zaze:"_s + text->sourceText();
    if (const auto *icon = dynamic_cast<const MaterialIcon *>(widget))
        out += u"|icon:%1:%2"_s.arg(int(icon->icon())).arg(icon->color().name(QColor::HexArgb));
    if (const auto *picture = dynamic_cast<const ResilientNetworkImage *>(widget))
        out += u"|picture:"_s + picture->sources().join(u' ');
    if (const auto *gauge = dynamic_cast<const ProfilePercentileGauge *>(widget))
        out += u"|gauge:"_s + QString::number(gauge->targetFraction()) + gauge->valueText();
    if (const auto *pressable = dynamic_cast<const Pressable *>(widget))
        out += pressable->isPressable() ? u"|pressable"_s : QString();
    out += u'{';
    for (const QWidget *child : childWidgets(widget))
        describe(child, out);
    out += u'}';
}

// The focused widget's place under the card, as child indices from the card down.
QList<qsizetype> placeOf(const QWidget *card, const QWidget *focused)
{
    QList<qsizetype> path;
    for (const QWidget *at = focused; at && at != card; at = at->parentWidget()) {
        const QWidget *parent = at->parentWidget();
        if (!parent)
            return {};
        // Prepending turns the climb into a way down: focus in the third child of the card's first
        // child gives {0, 2}. Focus on the card itself gives an empty path.
        path.prepend(childWidgets(parent).indexOf(const_cast<QWidget *>(at)));
    }
    return path;
}

// The reverse of placeOf(). An empty path gives the card itself, and an index the new card doesn't
// have gives null.
QWidget *widgetAt(QWidget *card, const QList<qsizetype> &path)
{
    QWidget *at = card;
    for (const qsizetype index : path) {
        const QList<QWidget *> children = childWidgets(at);
        if (index < 0 || index >= children.size())
            return nullptr;
        at = children[index];
    }
    return at;
}

} // namespace

ProfileColumn::ProfileColumn(QMargins margins, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(margins);
    m_layout->setSpacing(spacing);
    // place() inserts cards from index 0, so this gap and the stretch stay below the last card.
    m_layout->addSpacing(32);
    m_layout->addStretch();
}

QString ProfileColumn::fingerprint(const QWidget *card)
{
    QString out;
    describe(card, out);
    return out;
}

// The column takes over every widget handed in, and none may be null. Some are deleted here, so a
// caller should go on with the returned list or card(), not with its own pointers.
QList<QWidget *> ProfileColumn::place(const QList<Card> &cards)
{
    QList<QWidget *> made;
    QList<Shown> previous = std::exchange(m_shown, {});
    for (const Card &card : cards) {
        const auto found = std::find_if(
            previous.begin(), previous.end(), [&card](const Shown &shown) { return shown.key == card.key; });
        if (found == previous.end()) {
            m_shown << Shown {card.key, card.widget, fingerprint(card.widget)};
            made << card.widget;
            continue;
        }
        Shown shown = *found;
        // Each shown card can be matched once; a second card with the same key in one call counts
        // as new.
        previous.erase(found);
        // The shown card was deleted elsewhere in the meantime, so the new one is taken as if its
        // key were unknown.
        if (!shown.widget) {
            shown = Shown {card.key, card.widget, fingerprint(card.widget)};
            made << card.widget;
        } else if (shown.widget != card.widget) {
            const QString now = fingerprint(card.widget);
            if (now == shown.fingerprint) {
                delete card.widget; // never shown, never touched: the shown card stays
            } else {
                replace(shown, card.widget);
                shown.fingerprint = now;
                made << card.widget;
            }
        }
        m_shown << shown;
    }
    for (const Shown &gone : previous) {
        // A widget handed in again under another key is still in use and must not be retired with
        // its old key.
        const bool kept = std::any_of(
            m_shown.begin(), m_shown.end(), [&gone](const Shown &shown) { return shown.widget == gone.widget; });
        if (!kept && gone.widget)
            retireWidget(gone.widget);
    }
    // Positions before i are settled, so one pass is enough. With A, B, C shown and C, A, B
    // wanted, C moves to 0 and the other two are already right. A new card has index -1 and is
    // inserted.
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        QWidget *widget = m_shown[i].widget;
        if (m_layout->indexOf(widget) == i)
            continue;
        m_layout->removeWidget(widget);
        m_layout->insertWidget(int(i), widget);
    }
    return made;
}

// The focus has to be read before the old card is retired, since its path is counted through the
// old card's children.
void ProfileColumn::replace(Shown &shown, QWidget *card)
{
    QWidget *old = shown.widget;
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && old->isAncestorOf(focused);
    const QList<qsizetype> path = hadFocus ? placeOf(old, focused) : QList<qsizetype>();
    m_layout->insertWidget(m_layout->indexOf(old), card);
    retireWidget(old);
    shown.widget = card;
    if (!hadFocus)
        return;
    // A child added to a visible parent is otherwise shown only later, and a hidden widget can't
    // take the focus at once.
    card->show();
    QWidget *same = widgetAt(card, path);
    if (same && same->focusPolicy() != Qt::NoFocus && same->isEnabled())
        same->setFocus(Qt::OtherFocusReason);
    else
        card->setFocus(Qt::OtherFocusReason);
}

// Null for an unknown key, and also for a card that was deleted since the last place().
QWidget *ProfileColumn::card(const QString &key) const
{
    for (const Shown &shown : m_shown) {
        if (shown.key == key)
            return shown.widget;
    }
    return nullptr;
}
