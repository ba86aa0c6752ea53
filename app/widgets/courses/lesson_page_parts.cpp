/*
 * Builds the pieces of the lesson page as free functions that keep no state: each takes its data,
 * returns a new widget without a parent, and leaves placing and ownership to the caller. Nothing
 * here updates a widget later, so changed data means calling the function again, as the comments
 * tab does with commentCard. Book-like text goes through bookStyle and bookText, while interface
 * labels go through ScriptTexts. The object names set along the way identify the parts, and in the
 * info card also select the style.
 */
#include "app/widgets/courses/lesson_page_parts.h"

#include "app/controllers/courses/lesson_access_rules.h"
#include "app/controllers/courses/lesson_page_text.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/courses/course_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace LessonPageParts {

namespace {

constexpr QRgb kLessonGreen = 0xFF1C9B63;
constexpr QRgb kLessonGrey = 0xFF7A8494;
constexpr QRgb kLikeRed = 0xFFE53935;

// Picks the font family by script and passes size and height on. The colour is left at the
// TextStyle default, so callers that want another one set it on the returned copy.
TextStyle bookStyle(bool zaze, double size, bool bold, double height)
{
    TextStyle style;
    style.fontFamily = zaze ? AppFonts::zaze : AppFonts::serif;
    style.fontSize = size;
    // Weight is written for bold text alone; otherwise the default of TextStyle stands.
    if (bold)
        style.fontWeight = 700;
    style.height = height;
    return style;
}

ZazeText *bookText(const QString &text, TextStyle style, TextAlign align, const QString &name)
{
    auto *label = new ZazeText(text, style);
    label->setObjectName(name);
    label->setTextAlign(align);
    return label;
}

QLabel *greyLabel(QWidget *parent, const QString &text, qreal scale, const QString &name)
{
    QLabel *label = ScriptTexts::label(parent, text, scale);
    label->setObjectName(name);
    label->setStyleSheet(u"color: #7A8494;"_s);
    return label;
}

// One line of the info card, with the label at one end and the value at the other, held apart by
// the stretch. The parts are named after the row: lesson-info-type gives lesson-info-type-label
// and lesson-info-type-value.
QWidget *infoRow(char16_t icon, const QString &label, const QString &value, const QString &name)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    layout->addWidget(new MaterialIcon(icon, 20, QColor(kLessonGreen), row));
    layout->addWidget(greyLabel(row, label, 1.0, name + u"-label"_s));
    layout->addStretch();
    QLabel *shown = ScriptTexts::label(row, value, 1.0, true);
    shown->setObjectName(name + u"-value"_s);
    // Keeps the value on one line, where a wrapping label could be squeezed to a narrow column by
    // the stretch beside it.
    shown->setWordWrap(false);
    layout->addWidget(shown);
    return row;
}

} // namespace

QWidget *loadingView()
{
    auto *view = new QWidget;
    view->setObjectName(u"lesson-page-loading"_s);
    auto *layout = new QVBoxLayout(view);
    // This stretch and the one at the end share the spare height equally, which centres the ring
    // and its text.
    layout->addStretch();
    auto *ring = new BusyRing(QColor(kLessonGreen), 3, view);
    ring->setFixedSize(36, 36);
    layout->addWidget(ring, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    QLabel *text = greyLabel(view, LessonPlayerTexts::loading, 1.0, u"lesson-page-loading-text"_s);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
    return view;
}

// Stacks the page from top to bottom: title, course, picture, text blocks, info card. The picture
// and the text are left out with their spacing when the content has none; the title, course and
// card are added in every case.
QWidget *introduction(const CourseContent &content, const QString &courseTitle, bool zaze)
{
    auto *column = new QWidget;
    column->setObjectName(u"lesson-intro"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);
    layout->addWidget(
        bookText(content.title, bookStyle(zaze, 22, true, 1.3), TextAlign::Right, u"lesson-intro-title"_s));
    TextStyle courseStyle = bookStyle(zaze, 15, false, 1.3);
    courseStyle.color = QColor(kLessonGrey);
    layout->addWidget(bookText(courseTitle, courseStyle, TextAlign::Right, u"lesson-intro-course"_s));
    layout->addSpacing(12);

    // A missing address and one of blanks alone both mean no picture. Trimming serves this test
    // only; the address is passed on below as it came.
    if (content.thumbnailUrl && !content.thumbnailUrl->trimmed().isEmpty()) {
        auto *picture = new ResilientNetworkImage(PictureSourceLoader::shared());
        picture->setObjectName(u"lesson-intro-picture"_s);
        picture->setCornerRadius(16);
        picture->setFixedHeight(200);
        // Fills the picture's place while it loads: a grey box with the same 16 pixel corners as
        // the picture, and a ring in its middle.
        auto *waiting = new QWidget;
        waiting->setAttribute(Qt::WA_StyledBackground);
        waiting->setStyleSheet(u"background: rgba(122, 132, 148, 0.18); border-radius: 16px;"_s);
        auto *waitingLayout = new QVBoxLayout(waiting);
        auto *ring = new BusyRing(QColor(kLessonGreen), 3, waiting);
        ring->setFixedSize(28, 28);
        waitingLayout->addWidget(ring, 0, Qt::AlignCenter);
        picture->setLoadingPlaceholder(waiting);
        // A picture that cannot be shown leaves no gap.
        picture->setPlaceholder(new QWidget);
        // The failure may be reported after the page is gone. QPointer turns null when the picture
        // is deleted, so a late call does nothing instead of reaching a dead widget.
        QPointer<ResilientNetworkImage> guard = picture;
        picture->setOnFailed([guard] {
            if (guard)
                guard->hide();
        });
        // Comes after the placeholders and the failure handler, so they are in place whenever
        // loading starts or fails.
        picture->setSources({*content.thumbnailUrl});
        layout->addWidget(picture);
        layout->addSpacing(16);
    }

    // Null and empty text are treated alike: no blocks, and no contents heading above nothing.
    const QString text = content.textContent.value_or(QString());
    if (!text.isEmpty()) {
        layout->addWidget(bookText(
            LessonPlayerTexts::contents, bookStyle(zaze, 18, true, 1.4), TextAlign::Right, u"lesson-intro-contents"_s));
        layout->addSpacing(8);
        // One counter runs over both kinds of block, so the number is the place in the text. A
        // heading followed by two paragraphs gives lesson-text-heading-0, lesson-text-paragraph-1
        // and lesson-text-paragraph-2.
        int index = 0;
        for (const lessonPageText::Block &block : lessonPageText::richTextBlocks(text)) {
            const QString name
                = (block.heading ? u"lesson-text-heading-"_s : u"lesson-text-paragraph-"_s) + QString::number(index++);
            if (block.heading) {
                layout->addWidget(bookText(block.text, bookStyle(zaze, 20, true, 1.6), TextAlign::Right, name));
            } else {
                TextStyle body = bookStyle(zaze, 16, false, 1.8);
                body.letterSpacing = 0.5;
                ZazeText *paragraph = bookText(block.text, body, TextAlign::Justify, name);
                // The holder exists for its margin: it sets a paragraph 32 pixels in from the
                // right edge, while headings are added directly and reach the full width.
                auto *holder = new QWidget;
                auto *holderLayout = new QHBoxLayout(holder);
                holderLayout->setContentsMargins(0, 0, 32, 0);
                holderLayout->addWidget(paragraph);
                layout->addWidget(holder);
            }
            layout->addSpacing(16);
        }
    }
    layout->addWidget(infoCard(content));
    // Takes up the height left over, so the parts above stay together at the top.
    layout->addStretch();
    return column;
}

// Shows the duration row only when durationText yields a text, so a lesson without one gets a
// shorter card rather than an empty value. The type row is always there.
QWidget *infoCard(const CourseContent &content)
{
    auto *card = new QWidget;
    card->setObjectName(u"lesson-info-card"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    // Selecting by the card's name keeps the border and rounded corners off the labels and rows
    // inside.
    card->setStyleSheet(u"#lesson-info-card { background: rgba(122, 132, 148, 0.08); border: 1px solid "
                        u"rgba(122, 132, 148, 0.35); border-radius: 14px; }"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    QLabel *title = ScriptTexts::label(card, LessonPlayerTexts::lessonInfo, 1.1, true);
    title->setObjectName(u"lesson-info-title"_s);
    layout->addWidget(title);
    if (const std::optional<QString> minutes = lessonPageText::durationText(content.duration))
        layout->addWidget(
            infoRow(CourseIcons::accessTime, LessonPlayerTexts::durationLabel, *minutes, u"lesson-info-duration"_s));
    layout->addWidget(infoRow(CourseIcons::category, LessonPlayerTexts::typeLabel,
        lessonPageText::typeText(content.contentType), u"lesson-info-type"_s));
    return card;
}

// A fixed placeholder with an icon, a title and a note between two stretches; it takes no data and
// holds no field for writing.
QWidget *notesTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(u"lesson-notes"_s);
    auto *layout = new QVBoxLayout(tab);
    layout->addStretch();
    layout->addWidget(new MaterialIcon(CourseIcons::note, 64, QColor(kLessonGrey), tab), 0, Qt::AlignHCenter);
    QLabel *title = ScriptTexts::label(tab, LessonPlayerTexts::tabNotes, 1.2, true);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel *coming = greyLabel(tab, LessonPlayerTexts::notesComing, 0.9, u"lesson-notes-coming"_s);
    coming->setAlignment(Qt::AlignCenter);
    layout->addWidget(coming);
    layout->addStretch();
    return tab;
}

// Draws one comment as it is at the time of the call. The card keeps no link to the comment, so a
// new like count or age text needs a new card. onLike is run by the heart; the card does not
// change its own colour or number when pressed.
QWidget *commentCard(const ContentComment &comment, const QString &timeText, std::function<void()> onLike)
{
    auto *card = new QWidget;
    card->setObjectName(u"lesson-comment-"_s + comment.commentId);
    card->setAttribute(Qt::WA_StyledBackground);
    // Selected by a property of the card's own, never by the server's id, which may hold any character.
    card->setProperty("lessonCommentCard", true);
    // The property has to be set before this point: style selectors on dynamic properties are
    // matched when the style is applied, and a later change would not be noticed by itself.
    card->setStyleSheet(u"*[lessonCommentCard=\"true\"] { background: palette(base); border: 1px solid "
                        u"rgba(122, 132, 148, 0.3); border-radius: 14px; }"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    auto *avatar = new QLabel(card);
    avatar->setTextFormat(Qt::PlainText);
    ScriptTexts::setText(avatar, lessonAccess::avatarLetter(comment.userName));
    avatar->setObjectName(u"lesson-comment-avatar"_s);
    // A fixed 40 by 40 square with a radius of 20, half its side, comes out as a circle; change
    // the two together.
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(u"background: #1C9B63; color: white; border-radius: 20px; font-weight: bold;"_s);
    top->addWidget(avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *name = ScriptTexts::label(card, comment.userName, 1.0, true);
    name->setObjectName(u"lesson-comment-name"_s);
    names->addWidget(name);
    names->addWidget(greyLabel(card, timeText, 0.8, u"lesson-comment-time"_s));
    // The names take all spare width, which pushes the heart to the far end of the row.
    top->addLayout(names, 1);

    auto *like = new Pressable(std::move(onLike));
    like->setObjectName(u"lesson-comment-like"_s);
    auto *likeLayout = new QHBoxLayout(like);
    likeLayout->setContentsMargins(6, 4, 6, 4);
    likeLayout->setSpacing(4);
    // One tone serves both the heart and the number beside it, so the two cannot disagree about
    // whether the comment is liked.
    const QColor tone = comment.isLiked ? QColor(kLikeRed) : QColor(kLessonGrey);
    likeLayout->addWidget(
        new MaterialIcon(comment.isLiked ? MaterialIcons::favorite : MaterialIcons::favoriteBorder, 20, tone, like));
    // An absent count and a count of zero both leave the heart alone, with no 0 beside it. The
    // test also guards the dereference below, since an absent value never gets past it.
    if (comment.likeCount.value_or(0) > 0) {
        auto *count = new QLabel(QString::number(*comment.likeCount), like);
        count->setObjectName(u"lesson-comment-likes"_s);
        // name() gives the colour as #rrggbb, so a liked comment has its count written in #e53935.
        count->setStyleSheet(u"color: %1;"_s.arg(tone.name()));
        likeLayout->addWidget(count);
    }
    top->addWidget(like, 0, Qt::AlignTop);
    layout->addLayout(top);
    QLabel *text = ScriptTexts::label(card, comment.content);
    text->setObjectName(u"lesson-comment-text"_s);
    layout->addWidget(text);
    return card;
}

} // namespace LessonPageParts
