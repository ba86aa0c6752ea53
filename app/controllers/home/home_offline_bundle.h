#pragma once

#include "app/controllers/home/home_page_dependencies.h"

#include <QObject>

class Clock;
class HomePageController;
struct HomeRowsState;

// The home page with little or no network: the rows filled from the stored preview before any request, the
// one-time country check, and the offline bundle that stores covers, thumbnails and pictures.
class HomeOfflineBundle : public QObject {
public:
    HomeOfflineBundle(HomePageController &home, Clock &clock, const HomePageDependencies &deps, HomeRowsState &rows);

    QCoro::Task<> hydrateFromOfflineSnapshot();
    QCoro::Task<> maybeEnableChinaDefaultOffline();
    QCoro::Task<> prepareOfflineBundle(bool autoChinaDefault = false);
    QStringList collectHomeImageUrls() const;
    QCoro::Task<int> prefetchHomeImages(QStringList urls);

private:
    QCoro::Task<> runOfflineBundle(bool autoChinaDefault);
    QCoro::Task<> cacheOfflineBookCovers();
    QCoro::Task<> countThumbnails(std::shared_ptr<int> count);
    QCoro::Task<> countImages(std::shared_ptr<int> count);

    HomePageController &m_home;
    Clock &m_clock;
    const HomePageDependencies &m_deps;
    HomeRowsState &m_rows;
    bool m_regionCheckDone = false;
};
