#pragma once

#include "app/controllers/home/home_page_dependencies.h"
#include "app/models/media/media_book_summary.h"

#include <QObject>

class HomePageController;
struct HomeRowsState;

// The home page's book summaries: their list from the page's own loader, and what a tap on one opens.
class HomeMediaSummaries : public QObject {
public:
    HomeMediaSummaries(HomePageController &home, const HomePageDependencies &deps, HomeRowsState &rows);

    QCoro::Task<> loadMediaBookSummaries();
    QCoro::Task<> refreshMediaBookSummaries();
    QCoro::Task<> readCachedMediaBookSummaries();
    void updateMediaBookSummaries(QList<MediaBookSummary> summaries);
    QCoro::Task<> openMediaBookSummary(MediaBookSummary summary);
    QCoro::Task<> openAllMediaBookSummaries();

private:
    HomePageController &m_home;
    const HomePageDependencies &m_deps;
    HomeRowsState &m_rows;
};
