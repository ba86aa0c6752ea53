/*
 * Checks how two model version strings are ordered and when a version and revision pair may take
 * the place of the current one. Both tests walk a table of named rows, and SCOPED_TRACE puts the
 * row's name into a failure. The first test covers the ordering alone; the second adds revisions,
 * which count only when the versions do not settle the matter.
 */
#include "app/utils/speech_models/model_version.h"

#include <gtest/gtest.h>

namespace {

struct VersionOrder {
    const char *name;
    const char16_t *left;
    const char16_t *right;
    // Sign of left against right, or nullopt when either side cannot be read as a version. A
    // single number such as "1" counts as unreadable, while "1.0" does not.
    std::optional<int> order;
};

} // namespace

TEST(CompareModelVersions, OrdersCoresPrefixesAndPreReleases)
{
    const VersionOrder rows[] = {
        {"missingPartIsZero", u"1.2", u"1.2.0", 0},
        {"numericNotTextual", u"1.10", u"1.9", 1},
        {"leadingV", u"v2.0", u"2.0", 0},
        {"upperCaseV", u"V2.0", u"2.0", 0},
        {"vospelAsrPrefix", u"vospel-asr-1.4.0", u"1.4.0", 0},
        {"vospelUnderscorePrefix", u"vospel_1.4.1", u"1.4.0", 1},
        {"trimmed", u"  1.4.0\n", u"1.4.0", 0},
        {"buildIgnored", u"1.0.0+abc", u"1.0.0+xyz", 0},
        {"preReleaseBeforeRelease", u"1.0.0-beta", u"1.0.0", -1},
        {"releaseAfterPreRelease", u"1.0.0", u"1.0.0-rc.1", 1},
        {"shorterPreReleaseFirst", u"1.0.0-alpha", u"1.0.0-alpha.1", -1},
        {"numberBeforeWord", u"1.0.0-alpha.1", u"1.0.0-alpha.beta", -1},
        {"wordsByCodeUnit", u"1.0.0-alpha.beta", u"1.0.0-beta", -1},
        {"numericIdentifiers", u"1.0.0-rc.10", u"1.0.0-rc.9", 1},
        {"hexIdentifier", u"1.0.0-rc.0x10", u"1.0.0-rc.15", 1},
        {"leadingZerosInCore", u"1.02", u"1.2", 0},
        // Digit runs past 64 bits still compare as numbers.
        {"longCoreRun", u"1.100000000000000000000000", u"1.99999999999999999999999", 1},
        {"longPreReleaseRun", u"1.0-rc.100000000000000000000", u"1.0-rc.99999999999999999999", 1},
        {"bareNumber", u"1", u"1.0", std::nullopt},
        {"word", u"latest", u"1.0", std::nullopt},
        {"rightUnreadable", u"1.0", u"1.0.", std::nullopt},
        {"empty", u"", u"1.0", std::nullopt},
    };
    for (const VersionOrder &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(compareModelVersions(row.left, row.right), row.order);
        // The swapped call must negate the sign, so 1 becomes -1 and 0 stays 0. Unreadable rows
        // have no sign to negate and are checked in the given order only.
        if (row.order) {
            EXPECT_EQ(compareModelVersions(row.right, row.left), -*row.order); // antisymmetric
        }
    }
}

// A newer version wins whatever the revisions say: 1.3.0 at revision 1 replaces 1.2.0 at revision
// 9. With equal or unreadable versions the revision must be at least the current one, so 5 over 5
// passes and 4 over 5 does not.
TEST(CanReplaceModelVersion, NewerVersionsReplaceAndEqualOnesFallBackToTheRevision)
{
    const struct {
        const char *name;
        const char16_t *version;
        qint64 revision;
        const char16_t *current;
        qint64 currentRevision;
        bool replaces;
    } rows[] = {
        {"sameVersionSameRevision", u"1.2.0", 5, u"1.2.0", 5, true},
        {"sameVersionOlderRevision", u"1.2.0", 4, u"1.2.0", 5, false},
        {"newerVersionOlderRevision", u"1.3.0", 1, u"1.2.0", 9, true},
        {"olderVersionNewerRevision", u"1.1.0", 9, u"1.2.0", 1, false},
        {"unreadableEqualRevisions", u"latest", 3, u"nightly", 3, true},
        {"unreadableOlderRevision", u"latest", 2, u"1.0.0", 3, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(canReplaceModelVersion(row.version, row.revision, row.current, row.currentRevision), row.replaces);
    }
}
