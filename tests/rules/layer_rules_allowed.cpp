/*
 * Holds the breaches of the layer rules that the tree may still contain, each with its reason. An
 * entry is keyed by rule, file and the header or factory named, so one file can stand here under
 * several rules: course_api_client.cpp has an entry for its user service, its client chain and its
 * factory. The tree test reads the list in both directions, so an entry has to leave in the same
 * change that ends its breach.
 */
#include "tests/rules/layer_rules_allowed.h"

namespace layerRules {

namespace {

// Why a breach waits: the move that ends it, after which its entry goes.
constexpr const char *kWaitsForRouter
    = "the screen pushes a page of its own until its part's maker and the router open it";
// The reason texts are for readers of the list; the test neither compares nor prints them.
constexpr const char *kWaitsForOwnersUsers = "a user service of the client's own until the owner hands it one";
constexpr const char *kWaitsForOwnersChain
    = "a client chain of the service's own until its recipe moves into the owner";
constexpr const char *kWaitsForPageMaker = "until the factory moves into its part's page maker";
constexpr const char *kWaitsForBaseLayer = "until the header moves into the base layer or utils/";

} // namespace

// The table is built on the first call and lives to the program's end, so callers may keep the
// reference.
const std::vector<Allowed> &allowedBreaches()
{
    // The third field must equal what the scan reports, to the letter. The number after it is an
    // upper bound: a breach counted twice against an entry of 1 fails the test.
    static const std::vector<Allowed> allowed = {
        // The program's entry is above the shell: it mounts the root.
        {Rule::ShellInclude, "app/app_entry.cpp", "app/shell/app_root.h", 1, "the entry mounts the root", Stay::Kept},
        {Rule::UserServiceBuilt, "app/services/courses/course_api_client.cpp", "", 1, kWaitsForOwnersUsers,
            Stay::UntilMoved},
        {Rule::ClientChainBuilt, "app/services/account/user_service.cpp", "", 1, kWaitsForOwnersChain,
            Stay::UntilMoved},
        {Rule::ClientChainBuilt, "app/services/articles/article_service.cpp", "", 1, kWaitsForOwnersChain,
            Stay::UntilMoved},
        {Rule::ClientChainBuilt, "app/services/books/book_remote_api.cpp", "", 1, kWaitsForOwnersChain,
            Stay::UntilMoved},
        {Rule::ClientChainBuilt, "app/services/books/book_repository.cpp", "", 1, kWaitsForOwnersChain,
            Stay::UntilMoved},
        {Rule::ClientChainBuilt, "app/services/books/book_service.cpp", "", 1, kWaitsForOwnersChain, Stay::UntilMoved},
        {Rule::ClientChainBuilt, "app/services/courses/course_api_client.cpp", "", 1, kWaitsForOwnersChain,
            Stay::UntilMoved},
        {Rule::ClientChainBuilt, "app/services/home/slider_service.cpp", "", 1, kWaitsForOwnersChain, Stay::UntilMoved},
        {Rule::ClientChainBuilt, "app/services/media/upload_clients.cpp", "", 1, kWaitsForOwnersChain,
            Stay::UntilMoved},
        {Rule::ClientChainBuilt, "app/services/support/support_message_service.cpp", "", 1, kWaitsForOwnersChain,
            Stay::UntilMoved},
        {Rule::ProcessFactory, "app/platform/http/http_client_options.cpp", "HttpClientOptions::processDefaults", 1,
            kWaitsForPageMaker, Stay::UntilMoved},
        {Rule::ProcessFactory, "app/services/books/managed_book_content_downloader.cpp",
            "ManagedBookContentDownloader::process", 1, kWaitsForPageMaker, Stay::UntilMoved},
        {Rule::ProcessFactory, "app/services/courses/course_api_client.cpp", "CourseApiClient::Context::process", 1,
            kWaitsForPageMaker, Stay::UntilMoved},
    };
    return allowed;
}

} // namespace layerRules
