#pragma once

#include "app/controllers/home/home_page_dependencies.h"

#include <QObject>

class HomePageController;
struct HomeRowsState;

// The day's recommendation feed applied to the home page: the recommended ids, the books it names that the rows
// lack, and the article rows reordered by it.
class HomeRecommendationFeed : public QObject {
public:
    HomeRecommendationFeed(HomePageController &home, const HomePageDependencies &deps, HomeRowsState &rows);

    QCoro::Task<> refreshHomeRecommendations();

private:
    HomePageController &m_home;
    const HomePageDependencies &m_deps;
    HomeRowsState &m_rows;
};
