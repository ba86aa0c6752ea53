#pragma once

#include "app/models/courses/course.h"

#include <QWidget>
#include <functional>

class ResilientNetworkImage;

// One course of the learner's list: a 64 × 64 picture (a grey play placeholder when there is none or it fails), the
// title on at most two lines, the summary in small grey type and a chevron; the whole card is tappable.
class CourseListCard : public QWidget {
    Q_OBJECT
public:
    CourseListCard(const Course &course, std::function<void()> onPressed, QWidget *parent = nullptr);

    ResilientNetworkImage *picture() const { return m_picture; }
    void press();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onPressed;
    ResilientNetworkImage *m_picture;
};
