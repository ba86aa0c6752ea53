#pragma once

#include "app/controllers/home/home_discovery_actions.h"
#include "app/controllers/home/home_network_issue_report.h"

#include <functional>
#include <memory>

class DailyDiscoveryService;
class GalleryExportService;
class HomeInterestService;
class KvStore;

// What the home page's discovery view and its openers use besides the page's controller: the store of the
// shelves' selection, the interest log, the day's reasons, the book and article steps of the openers, the
// network report's senders and the Downloads saver.
struct HomeDiscoverySources {
    // Null: a store of the view's own that keeps nothing.
    std::shared_ptr<KvStore> store;
    HomeInterestService *interest = nullptr;
    // Null: the day's pick has no AI reason.
    std::function<std::shared_ptr<DailyDiscoveryService>()> makeDaily;
    // The page adds `loadContinueBooks`.
    HomeDiscoveryActions::Hooks hooks;
    // The page adds `facts`.
    HomeNetworkIssueReport::Sources report;
    // Null: the page offers no screenshot.
    GalleryExportService *gallery = nullptr;
};
