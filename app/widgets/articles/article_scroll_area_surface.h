#pragma once

#include "app/controllers/articles/article_scroll_surface.h"

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;

// The reader's content scroll area as the progress logic sees it, and the source of its scroll events. A frame
// is the next turn of the event loop after a repaint was asked for, when pending layouts have run.
class ArticleScrollAreaSurface : public QObject, public ArticleScrollSurface {
    Q_OBJECT
public:
    explicit ArticleScrollAreaSurface(QAbstractScrollArea *area, QObject *parent = nullptr);

    std::optional<ArticleScrollMetrics> metrics() const override;
    void jumpTo(double offset) override;
    void afterNextFrame(std::function<void()> callback) override;

signals:
    // The user (or a jump) moved the content.
    void scrolled();

private:
    QPointer<QAbstractScrollArea> m_area;
};
