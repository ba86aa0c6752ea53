/*
 * Builds one tappable card of the course list from a course that is read once, in the constructor,
 * and not kept; a changed course needs a new card. The picture, the texts and the chevron are laid
 * out in an inner row, the row goes into a panel, and the panel fills the card. A completed left
 * click and a direct call to press() both end in the same callback.
 */
#include "app/widgets/courses/course_list_card.h"

#include "app/controllers/courses/course_formatting.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/material_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Has the same 64 px side and 10 px radius as the picture it stands in for, so the card does not
// shift when one replaces the other; keep the sizes in step.
QWidget *picturePlaceholder()
{
    auto *box = new QWidget;
    box->setObjectName(u"course-card-placeholder"_s);
    box->setFixedSize(64, 64);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"background: rgba(128, 138, 150, 0.22); border-radius: 10px;"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MaterialIcon(MaterialIcons::playCircleOutline, 30, QColor(0xFF8A939F), box), 0,
        Qt::AlignCenter);
    return box;
}

} // namespace

CourseListCard::CourseListCard(const Course &course, std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent)
    , m_onPressed(std::move(onPressed))
    , m_picture(new ResilientNetworkImage(PictureSourceLoader::shared()))
{
    setObjectName(u"course-card-"_s + course.courseId);
    setCursor(Qt::PointingHandCursor);
    // Vertically the size hint is the upper limit, so a few cards in a tall list keep their height
    // instead of stretching to fill it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_picture->setObjectName(u"course-card-picture"_s);
    m_picture->setFixedSize(64, 64);
    m_picture->setCornerRadius(10);
    m_picture->setPlaceholder(picturePlaceholder());
    const std::optional<QString> picture = CourseFormatting::listPicture(course);
    // No picture means an empty list, not a list with an empty string in it.
    m_picture->setSources(picture ? QStringList {*picture} : QStringList {});
    layout->addWidget(m_picture, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel *title = ScriptTexts::label(row, course.title, 1.05, true);
    title->setObjectName(u"course-card-title"_s);
    // Room for two lines and 2 px to spare: a line spacing of 18 gives 38. Further lines of a long
    // title are cut off, not marked with dots.
    title->setMaximumHeight(2 * title->fontMetrics().lineSpacing() + 2);
    // Overrides the label's own minimum width, so a long unbroken word cannot keep the card wider
    // than the list.
    title->setMinimumWidth(1);
    QLabel *summary = ScriptTexts::label(row, CourseFormatting::summary(course), 0.85);
    summary->setObjectName(u"course-card-summary"_s);
    summary->setStyleSheet(u"color: #7A8494;"_s);
    texts->addWidget(title);
    texts->addWidget(summary);
    layout->addLayout(texts, 1);
    layout->addWidget(new MaterialIcon(MaterialIcons::chevronRight, 22, QColor(0xFF9AA3B2), row), 0, Qt::AlignVCenter);

    AppPanel::Options options;
    options.padding = QMargins(14, 12, 14, 12);
    options.radius = 24;
    auto *panel = new AppPanel(row, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
}

void CourseListCard::press()
{
    if (m_onPressed)
        m_onPressed();
}

void CourseListCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release inside the card counts, so dragging off before letting go cancels the
    // tap. The base handler still runs afterwards, so the callback must not delete the card
    // directly; deleteLater() leaves it alive until the event is done.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
    QWidget::mouseReleaseEvent(event);
}
