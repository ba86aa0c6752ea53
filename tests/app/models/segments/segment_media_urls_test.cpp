/*
 * Checks how a raw media address becomes an ordered list of URLs to try, and how resolve() turns
 * one into a single URL. The table feeds raw addresses and the site origin to candidates() and
 * compares whole lists. Separate tests cover the size limit on inline pictures and the schemes
 * that resolve() changes or lets through.
 */
#include "app/models/segments/segment_media_urls.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// There is no slash at the end, so the expected addresses bring their own.
const QString kSite = u"https://site.zelmora.test"_s;

// `name` becomes part of the test's name, so it must be unique among the cases and hold just
// letters, digits or underscores.
struct CandidateCase {
    const char *name;
    QString raw;
    QStringList expected;
};

class SegmentMediaCandidates : public testing::TestWithParam<CandidateCase> { };

TEST_P(SegmentMediaCandidates, AreOrderedAndUnique)
{
    // Comparing the lists whole makes a wrong order or a repeated address fail, not just a missing
    // one.
    EXPECT_EQ(segmentMediaUrls::candidates(GetParam().raw, kSite), GetParam().expected);
}

// Backslashes, a wwwroot prefix and surrounding quotes are cleaned away first, so the three rows
// that have them share this list.
const QStringList kUploadX {kSite + u"/uploads/x.png"_s, kSite + u"/api/uploads/x.png"_s,
    kSite + u"/api/Uploads/x.png"_s, kSite + u"/api/Uploads/image/x.png"_s};

// A foreign address is tried as given before its path is tried on the site, while one already on
// the site is listed once. A media identifier also gets a stream address, without its extension.
// Inline data and blobs stand alone, and blanks or words for a missing value give an empty list.
INSTANTIATE_TEST_SUITE_P(Addresses, SegmentMediaCandidates,
    testing::Values(CandidateCase {"RelativeUpload", u"uploads/books/a.jpg"_s,
                        {kSite + u"/uploads/books/a.jpg"_s, kSite + u"/api/uploads/books/a.jpg"_s,
                            kSite + u"/api/Uploads/books/a.jpg"_s, kSite + u"/api/Uploads/image/books/a.jpg"_s}},
        CandidateCase {"Backslashes", u"\\uploads\\x.png"_s, kUploadX},
        CandidateCase {"WebRoot", u"wwwroot/uploads/x.png"_s, kUploadX},
        CandidateCase {"Quoted", u" \"uploads/x.png\" "_s, kUploadX},
        CandidateCase {"BareName", u"a.jpg"_s, {kSite + u"/a.jpg"_s, kSite + u"/uploads/a.jpg"_s}},
        CandidateCase {"ForeignUpload", u"https://cdn.other.test/uploads/a.jpg"_s,
            {u"https://cdn.other.test/uploads/a.jpg"_s, kSite + u"/uploads/a.jpg"_s, kSite + u"/api/uploads/a.jpg"_s,
                kSite + u"/api/Uploads/a.jpg"_s, kSite + u"/api/Uploads/image/a.jpg"_s}},
        CandidateCase {"OwnHostOnce", kSite + u"/pictures/a.jpg"_s, {kSite + u"/pictures/a.jpg"_s}},
        CandidateCase {"SchemeRelative", u"//cdn.other.test/p/a.jpg"_s,
            {u"https://cdn.other.test/p/a.jpg"_s, kSite + u"/p/a.jpg"_s}},
        CandidateCase {"MediaIdentifier", u"media/0f8fad5b-d9cb-469f-a165-70867728950e.png"_s,
            {kSite + u"/media/0f8fad5b-d9cb-469f-a165-70867728950e.png"_s,
                kSite + u"/uploads/media/0f8fad5b-d9cb-469f-a165-70867728950e.png"_s,
                kSite + u"/api/MediaFile/0f8fad5b-d9cb-469f-a165-70867728950e/stream"_s}},
        CandidateCase {
            "InlineAlone", u"data:image/png;base64,iVBORw0KGgo="_s, {u"data:image/png;base64,iVBORw0KGgo="_s}},
        CandidateCase {"BlobAlone", u"blob:https://site/1"_s, {u"blob:https://site/1"_s}},
        CandidateCase {"NullWord", u"null"_s, {}}, CandidateCase {"NotAvailable", u"N/A"_s, {}},
        CandidateCase {"Blank", u"   "_s, {}}, CandidateCase {"LoneQuote", u"\""_s, {}}),
    [](const testing::TestParamInfo<CandidateCase> &info) { return info.param.name; });

TEST(SegmentMediaUrls, InlinePicturesAboveTenMegabytesAreDropped)
{
    const QString header = u"data:image/png;base64,"_s;
    // Base64 writes 3 bytes as 4 characters. Dividing first rounds down to whole groups, so this
    // length stays within the limit.
    const qsizetype limitChars = segmentMediaUrls::kMaxInlinePictureBytes / 3 * 4;
    EXPECT_EQ(segmentMediaUrls::candidates(header + QString(limitChars, u'A'), kSite).size(), 1);
    // Eight more characters are two groups, or 6 bytes. The rounding above loses 2 bytes at most,
    // so this is over the limit.
    EXPECT_TRUE(segmentMediaUrls::candidates(header + QString(limitChars + 8, u'A'), kSite).isEmpty());
    // The limit also covers a payload that is not base64.
    EXPECT_TRUE(
        segmentMediaUrls::candidates(u"data:image/svg+xml,"_s + QString(11 * 1024 * 1024, u'a'), kSite).isEmpty());
}

TEST(SegmentMediaUrls, ResolvesOneUrlOnTheSiteOrigin)
{
    EXPECT_EQ(segmentMediaUrls::resolve(u"uploads/v.mp4"_s, kSite), kSite + u"/uploads/v.mp4"_s);
    // A plain http address is raised to https and keeps its host.
    EXPECT_EQ(segmentMediaUrls::resolve(u"http://cdn.other.test/v.mp4"_s, kSite), u"https://cdn.other.test/v.mp4"_s);
    // A word that stands for a missing value gives an empty string, not a path on the site.
    EXPECT_EQ(segmentMediaUrls::resolve(u"undefined"_s, kSite), QString());
    // Other schemes pass through unchanged; the player refuses them.
    EXPECT_EQ(segmentMediaUrls::resolve(u"file:///home/u/v.mp4"_s, kSite), u"file:///home/u/v.mp4"_s);
}

} // namespace
