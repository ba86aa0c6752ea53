/*
 * Builds the widgets of the course page with free functions that keep no state: each takes model
 * data, lays out a small widget tree and returns its root without a parent, so the caller has to
 * place it in a layout or give it one. The info block, the sections and the comments are wrapped
 * by glassCard at the end, while lesson rows, the bar button and the empty note are returned bare.
 * Finished lesson rows can be passed to sectionTile, which takes them into its own layout. Taps
 * leave through the std::function arguments, and nothing here changes the models.
 */
#include "app/widgets/courses/course_detail_parts.h"

#include "app/controllers/courses/course_formatting.h"
#include "app/controllers/courses/course_texts.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/courses/course_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace CourseDetailParts {

namespace {

constexpr QRgb kGreen = 0xFF1C9B63;
constexpr QRgb kOrange = 0xFFFFA500;
constexpr QRgb kAmber = 0xFFE6A23C;
constexpr QRgb kGrey = 0xFF7A8494;

// The card supplies the padding, which is why the bodies passed in set their own layout margins to
// 0; margins on both would add up. The object name goes to the card and not to the child.
QWidget *glassCard(QWidget *child, const QString &name)
{
    auto *card = new DiscoveryGlass(child, DiscoveryGlassOptions {.padding = QMargins(16, 14, 16, 14), .radius = 20});
    card->setObjectName(name);
    return card;
}

// Only the icon's colour varies between chips; the text stays grey, so the amber star of the
// rating chip is the one accent in the row.
QWidget *chip(char16_t icon, const QString &text, QColor iconColor, const QString &name)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new MaterialIcon(icon, 16, iconColor, box));
    QLabel *label = ScriptTexts::label(box, text, 0.85);
    label->setStyleSheet(u"color: #7A8494;"_s);
    layout->addWidget(label);
    return box;
}

// Turns a duration in seconds into whole minutes, halves rounding up: 150 gives 2.5 and shows 3,
// while 20 shows 0. An unknown duration gives an empty string, which lessonRow takes as the sign
// to leave its second line out.
QString lessonMinutes(const CourseContent &content)
{
    if (!content.duration)
        return {};
    return QString::number(std::lround(*content.duration / 60.0)) + CourseTexts::minutes;
}

} // namespace

// Lays the picture and the texts side by side and puts the chips in a flow layout below, where
// they can wrap on a narrow page. The course is only read while building, so a changed course
// needs a new block.
QWidget *infoBlock(const Course &course)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    auto *picture = new ResilientNetworkImage(PictureSourceLoader::shared());
    picture->setObjectName(u"course-info-picture"_s);
    picture->setFixedSize(96, 96);
    picture->setCornerRadius(16);
    auto *placeholder = new QWidget;
    placeholder->setAttribute(Qt::WA_StyledBackground);
    placeholder->setStyleSheet(u"background: rgba(47, 101, 75, 0.12); border-radius: 16px;"_s);
    auto *placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->addWidget(new MaterialIcon(MaterialIcons::book, 40, QColor(0xFF2F654B)), 0, Qt::AlignCenter);
    picture->setPlaceholder(placeholder);
    const std::optional<QString> source = CourseFormatting::listPicture(course);
    // A course without a picture passes an empty list rather than a list holding an empty string,
    // so there is no blank source to try.
    picture->setSources(source ? QStringList {*source} : QStringList {});
    top->addWidget(picture, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel *title = ScriptTexts::label(body, course.title, 1.6, true);
    title->setObjectName(u"course-title"_s);
    texts->addWidget(title);
    // An empty description adds no label at all; an empty one would still take up the layout's 6
    // px spacing.
    if (!course.shortDescription.isEmpty()) {
        QLabel *shortText = ScriptTexts::label(body, course.shortDescription, 0.95);
        shortText->setObjectName(u"course-short-description"_s);
        shortText->setStyleSheet(u"color: #7A8494;"_s);
        texts->addWidget(shortText);
    }
    // Takes the spare height beside the 96 px picture, so a short title stays at the top instead
    // of being spread over it.
    texts->addStretch();
    top->addLayout(texts, 1);
    layout->addLayout(top);

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(10, chips);
    const QColor grey(kGrey);
    // A missing name and an empty one are folded together here, so both show the
    // unknown-instructor text.
    const QString instructor = course.instructorName.value_or(QString());
    flow->addWidget(chip(MaterialIcons::person, instructor.isEmpty() ? CourseTexts::unknownInstructor : instructor,
        grey, u"course-chip-instructor"_s));
    // The student count is shown even when it is unknown, as 0, whereas the lesson, duration and
    // rating chips below are left out when their value is missing.
    flow->addWidget(chip(CourseIcons::people, QString::number(course.studentCount.value_or(0)) + CourseTexts::students,
        grey, u"course-chip-students"_s));
    if (course.lessonCount)
        flow->addWidget(chip(MaterialIcons::menuBook, QString::number(*course.lessonCount) + CourseTexts::lessons, grey,
            u"course-chip-lessons"_s));
    // The course's duration is divided by 60 to give hours, so it counts minutes, unlike a
    // lesson's, which counts seconds. It is rounded to whole hours: 90 gives 1.5 and shows 2, and
    // 20 shows 0.
    if (course.duration)
        flow->addWidget(
            chip(MaterialIcons::schedule, QString::number(std::lround(*course.duration / 60.0)) + CourseTexts::hours,
                grey, u"course-chip-duration"_s));
    // One decimal is kept even for a whole rating, so 4 reads as 4.0.
    if (course.rating)
        flow->addWidget(chip(
            MaterialIcons::star, QString::number(*course.rating, 'f', 1), QColor(kAmber), u"course-chip-rating"_s));
    layout->addWidget(chips);
    return glassCard(body, u"course-info-block"_s);
}

// Whether the content is playable is asked once and then decides the tap, the cursor, the title's
// colour, the second line and the mark at the end, so these cannot disagree within a row. A row
// does not follow later changes of its content; when the upload finishes it has to be built again.
QWidget *lessonRow(const CourseContent &content, bool inSection, bool administrator, std::function<void()> onPlay)
{
    const bool playable = content.isPlayable();
    // The callback is moved only for a playable lesson; any other gets an empty function, so
    // onPlay cannot run from its row. Nothing below may use onPlay, which may already have been
    // moved from.
    auto *row = new Pressable(playable ? std::move(onPlay) : std::function<void()>());
    row->setObjectName(u"course-lesson-"_s + content.contentId);
    if (playable)
        row->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(12);
    // Lower-cased so the comparisons below ignore case; a missing type becomes an empty string and
    // matches neither name.
    const QString type = content.contentType.value_or(QString()).toLower();
    // The order of the tests matters. Video wins everywhere; inside a section everything else gets
    // headphones, whatever its type; the audio and article glyphs are therefore seen only outside
    // sections. For example, "Audio" draws headphones in a section and the audio track glyph
    // outside one.
    const char16_t icon = type == u"video"_s ? MaterialIcons::playCircleOutline
        : inSection                          ? MaterialIcons::headphones
        : type == u"audio"_s                 ? CourseIcons::audiotrack
                                             : MaterialIcons::article;
    auto *round = new QWidget;
    round->setFixedSize(40, 40);
    round->setAttribute(Qt::WA_StyledBackground);
    round->setStyleSheet(u"background: rgba(47, 101, 75, 0.12); border-radius: 20px;"_s);
    auto *roundLayout = new QVBoxLayout(round);
    roundLayout->setContentsMargins(0, 0, 0, 0);
    roundLayout->addWidget(new MaterialIcon(icon, 22, QColor(0xFF2F654B)), 0, Qt::AlignCenter);
    layout->addWidget(round);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel *title = ScriptTexts::label(row, content.title, 1.0, true);
    title->setObjectName(u"course-lesson-title"_s);
    if (!playable)
        title->setStyleSheet(u"color: #9AA3B2;"_s);
    texts->addWidget(title);
    if (playable) {
        const QString minutes = lessonMinutes(content);
        // With no known duration the title stands alone, without an empty line under it.
        if (!minutes.isEmpty()) {
            QLabel *second = ScriptTexts::label(row, minutes, 0.85);
            second->setStyleSheet(u"color: #7A8494;"_s);
            texts->addWidget(second);
        }
    } else {
        // The hourglass depends on the status text matching this literal exactly, and every other
        // text gets the sync glyph. If the wording returned by uploadStatusText() changes, the
        // literal has to change with it, or waiting lessons would show the wrong glyph.
        const QString status = content.uploadStatusText();
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(new MaterialIcon(
            status == u"Күтуде"_s ? CourseIcons::hourglassEmpty : CourseIcons::sync, 14, QColor(kOrange), row));
        QLabel *statusText = ScriptTexts::label(row, status, 0.85);
        statusText->setObjectName(u"course-lesson-status"_s);
        statusText->setStyleSheet(u"color: #FFA500;"_s);
        line->addWidget(statusText);
        line->addStretch();
        texts->addLayout(line);
    }
    layout->addLayout(texts, 1);
    if (playable) {
        // The administrator mark is added only to playable rows, before the green check; a pending
        // row looks the same for everyone.
        if (administrator)
            layout->addWidget(new MaterialIcon(CourseIcons::adminPanelSettings, 18, QColor(0xFF2F654B), row));
        auto *check = new MaterialIcon(MaterialIcons::checkCircle, 20, QColor(kGreen), row);
        check->setObjectName(u"course-lesson-ready"_s);
        layout->addWidget(check);
    } else {
        auto *clock = new MaterialIcon(MaterialIcons::schedule, 20, QColor(kAmber), row);
        clock->setObjectName(u"course-lesson-pending"_s);
        // The tooltip is a plain string set on the icon, so it is put through the transformer
        // here, once, while the row is built.
        clock->setToolTip(ZazeTextTransformer::transform(row, content.uploadStatusText()));
        layout->addWidget(clock);
    }
    return row;
}

// Takes over the rows: adding them to the layout makes them children of the card, and they are
// destroyed with it, so a row must not be used in two tiles. An empty list still gives a working
// head over an empty container.
QWidget *sectionTile(
    const CourseSection &section, QList<QWidget *> rows, bool expanded, std::function<void(bool expanded)> onToggled)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // All rows sit in one container so that opening and closing is a single visibility change,
    // with no need to walk the rows.
    auto *children = new QWidget;
    children->setObjectName(u"course-section-lessons"_s);
    auto *childLayout = new QVBoxLayout(children);
    childLayout->setContentsMargins(0, 6, 0, 0);
    childLayout->setSpacing(2);
    for (QWidget *row : rows)
        childLayout->addWidget(row);
    children->setVisible(expanded);
    auto *arrow = new MaterialIcon(MaterialIcons::chevronRight, 22, QColor(kGrey));
    // The container's own visibility is the only record of the state, so no separate flag can
    // drift from it. On an open section isHidden() is false, so open becomes false, the rows are
    // hidden and false is reported. The change is made before the callback runs, which therefore
    // sees the tile in its new state. The captured pointer stays valid because head and container
    // end up in the same card.
    auto *head = new Pressable([children, onToggled = std::move(onToggled)] {
        const bool open = children->isHidden();
        children->setVisible(open);
        if (onToggled)
            onToggled(open);
    });
    head->setObjectName(u"course-section-head"_s);
    head->setCursor(Qt::PointingHandCursor);
    auto *headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    auto *headTexts = new QVBoxLayout;
    headTexts->setSpacing(2);
    QLabel *title = ScriptTexts::label(head, section.title, 1.15, true);
    title->setObjectName(u"course-section-title"_s);
    headTexts->addWidget(title);
    // A missing description and an empty one are treated alike: no subtitle and no extra spacing.
    if (section.description && !section.description->isEmpty()) {
        QLabel *subtitle = ScriptTexts::label(head, *section.description, 0.85);
        subtitle->setStyleSheet(u"color: #7A8494;"_s);
        headTexts->addWidget(subtitle);
    }
    headLayout->addLayout(headTexts, 1);
    headLayout->addWidget(arrow);
    layout->addWidget(head);
    layout->addWidget(children);
    return glassCard(body, u"course-section-"_s + section.sectionId);
}

// The date arrives already formatted and is shown as given; the card does no date handling of its
// own.
QWidget *commentCard(const CourseComment &comment, const QString &dateText)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    // Trimming serves only the avatar's initial, so a name with leading spaces still gives a
    // letter: "  dana" gives "D". A blank name gives "?". The label beside it shows the name as
    // received.
    const QString name = comment.userName.trimmed();
    auto *avatar = new QLabel(name.isEmpty() ? u"?"_s : name.left(1).toUpper(), body);
    // The character comes from a user's name, so the format is fixed to plain text instead of
    // letting QLabel guess whether it is markup.
    avatar->setTextFormat(Qt::PlainText);
    avatar->setObjectName(u"course-comment-avatar"_s);
    // The fixed 36 px square and the 18 px radius in the style below go together: half the side
    // makes a circle, so change both at once.
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(u"background: #2F654B; color: white; border-radius: 18px; font-weight: bold;"_s);
    top->addWidget(avatar);
    auto *who = new QVBoxLayout;
    who->setSpacing(1);
    who->addWidget(ScriptTexts::label(body, comment.userName, 1.0, true));
    QLabel *date = ScriptTexts::label(body, dateText, 0.8);
    date->setObjectName(u"course-comment-date"_s);
    date->setStyleSheet(u"color: #7A8494;"_s);
    who->addWidget(date);
    top->addLayout(who, 1);
    // A comment without a rating gets neither the star nor a number, rather than a 0.
    if (comment.rating) {
        top->addWidget(new MaterialIcon(MaterialIcons::star, 16, QColor(kAmber), body));
        top->addWidget(new QLabel(QString::number(*comment.rating), body));
    }
    layout->addLayout(top);
    QLabel *content = ScriptTexts::label(body, comment.content, 0.95);
    content->setObjectName(u"course-comment-content"_s);
    layout->addWidget(content);
    return glassCard(body, u"course-comment-"_s + QString::number(comment.commentId));
}

// The kind picks the colour and the icon, while enabled() separately decides the fading and
// whether a press is reported.
QWidget *barButton(const CourseBarButton &button, std::function<void()> onPressed)
{
    auto *push = new QPushButton;
    push->setObjectName(u"course-bar-button"_s);
    push->setMinimumHeight(48);
    ScriptTexts::setText(push, button.text);
    QColor fill;
    char16_t icon = 0;
    // There is no default case, so a kind added later without a case here would keep the invalid
    // colour and no icon.
    switch (button.kind) {
    case CourseBarButton::Kind::Enroll:
        fill = QColor(0xFF2F654B);
        icon = MaterialIcons::personAdd;
        break;
    case CourseBarButton::Kind::Start:
        fill = QColor(0xFF2F654B);
        icon = MaterialIcons::playArrow;
        break;
    case CourseBarButton::Kind::Approved:
        fill = QColor(kGreen);
        icon = MaterialIcons::checkCircle;
        break;
    case CourseBarButton::Kind::Rejected:
        fill = QColor(0xFFD95D48);
        icon = CourseIcons::cancel;
        break;
    case CourseBarButton::Kind::Pending:
        fill = QColor(kOrange);
        // Only the pending state has an optional icon; 0 is the mark for none and is tested before
        // the icon is set.
        icon = button.clockIcon ? MaterialIcons::schedule : char16_t(0);
        break;
    case CourseBarButton::Kind::Unavailable:
        fill = QColor(0xFFB0B7C3);
        break;
    }
    // A disabled button is faded to 60 % of its colour. The unavailable one is left opaque, as its
    // grey already reads as disabled.
    if (!button.enabled() && button.kind != CourseBarButton::Kind::Unavailable)
        fill.setAlphaF(0.6);
    if (icon != 0)
        push->setIcon(AuthIcons::glyphIcon(icon, Qt::white, 20));
    const QString style = u"QPushButton { background: %1; color: white; border-radius: 14px; padding: 10px 18px;"
                          u" font-weight: bold; }"_s;
    // The HexArgb form is needed to carry the fading into the style sheet; the default form drops
    // alpha. The approved green at 0.6 becomes #991c9b63, where 99 is 153 of 255.
    push->setStyleSheet(style.arg(fill.name(QColor::HexArgb)));
    push->setEnabled(button.enabled());
    // A disabled button is never connected, so enabling it later from outside would not make it
    // report presses; build a new one instead. An enabled button with an empty callback simply
    // does nothing.
    if (button.enabled())
        QObject::connect(push, &QPushButton::clicked, push, [onPressed = std::move(onPressed)] {
            if (onPressed)
                onPressed();
        });
    return push;
}

// The wide vertical margins keep the note away from the tab's edges. The object name is passed in,
// so that the notes of different tabs can be told apart.
QWidget *emptyNote(const QString &text, const QString &objectName)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 40, 16, 40);
    QLabel *label = ScriptTexts::label(box, text);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"color: #7A8494;"_s);
    layout->addWidget(label);
    return box;
}

} // namespace CourseDetailParts
