/*
 * Turns timeline JSON of several shapes into entries with a start, an end and a duration, and
 * finds the entry for a playback time. parse locates the list, takes a segment index from each
 * element and reads its times, passing text through parseTimeValue. The result keeps file order,
 * while the search is binary, so preprocess must run between the two.
 */
#include "app/services/read_aloud/narration_timeline.h"

#include "app/utils/json/json.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The segment index of an element: the first index key holding an integer or an integer string, else -1.
int extractSegmentIndex(const ordered_json &element)
{
    if (!element.is_object())
        return -1;
    for (const char *key : {"index", "segmentIndex", "id", "segment_id", "paragraph_index"}) {
        const auto found = element.find(key);
        if (found == element.end())
            continue;
        if (found->is_number_integer()) {
            const qint64 value = found->get<qint64>();
            // A number too large for int does not end the search: index 3000000000 beside id 4
            // gives 4. A negative one such as -3 is returned at once, and parse then drops the
            // element.
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                return int(value);
            continue;
        }
        if (found->is_string()) {
            bool ok = false;
            // The whole string must be an integer; "12a" or "1.5" moves on to the next key.
            const int value = QString::fromStdString(found->get<std::string>()).toInt(&ok);
            if (ok)
                return value;
        }
    }
    return -1;
}

// Booleans, nulls, lists and objects count as 0 seconds, as does a number that is not finite.
double timeOf(const ordered_json &value)
{
    if (value.is_number()) {
        const double seconds = value.get<double>();
        return std::isfinite(seconds) ? seconds : 0.0;
    }
    if (value.is_string())
        return NarrationTimeline::parseTimeValue(QString::fromStdString(value.get<std::string>()));
    return 0.0;
}

// The time under the first present key; presence decides even when the value does not read.
std::optional<double> firstTime(const ordered_json &element, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto found = element.find(key);
        // An element with start_time null and start 5 therefore starts at 0, not 5. Only a missing
        // key gives none, which lets the caller derive the value instead.
        if (found != element.end())
            return timeOf(*found);
    }
    return std::nullopt;
}

NarrationTimelineEntry standardizeTimelineEntry(const ordered_json &element, int position, int index)
{
    // The segment index fills both index and originalIndex; position is the place in the file's
    // list.
    NarrationTimelineEntry entry {index, position, index, 0, 0, 0};
    std::optional<double> start;
    std::optional<double> end;
    std::optional<double> during;
    if (element.is_object()) {
        start = firstTime(element, {"start_time", "startTime", "start", "beginTime", "begin"});
        end = firstTime(element, {"end_time", "endTime", "end", "finishTime", "finish"});
        during = firstTime(element, {"during_time", "duration", "length", "timeSpan"});
        // Start 4 with duration 3 ends at 7. When start, end and duration are all given, they are
        // kept without checking that they agree.
        if (!end && start && during)
            end = *start + *during;
        if (!during && start && end)
            during = *end - *start;
    }
    entry.startTime = start.value_or(0.0);
    // Without an end the entry lasts two seconds: a lone start of 5 gives 5 to 7 and a duration of
    // 2.
    entry.endTime = end.value_or(entry.startTime + 2.0);
    entry.duringTime = during.value_or(entry.endTime - entry.startTime);
    return entry;
}

// The pointer leads into root, so root must outlive its use.
const ordered_json *elementList(const ordered_json &root)
{
    if (root.is_array())
        return &root;
    if (!root.is_object())
        return nullptr;
    for (const char *key : {"timeline", "segments"}) {
        const auto found = root.find(key);
        // The first of these two keys that is present decides: if it holds no list the document
        // has no entries, even when "items" has one.
        if (found != root.end())
            return found->is_array() ? &*found : nullptr;
    }
    for (const char *key : {"data", "items", "entries", "timePoints"}) {
        const auto found = root.find(key);
        // These more general names are passed over unless they hold a list, so an object under
        // "data" still lets "items" be found.
        if (found != root.end() && found->is_array())
            return &*found;
    }
    return nullptr;
}

// A whole number field of a clock time; none when it is not one.
std::optional<int> wholeField(QStringView field)
{
    bool ok = false;
    const int value = field.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QList<NarrationTimelineEntry> NarrationTimeline::parse(QByteArrayView json)
{
    QList<NarrationTimelineEntry> timeline;
    const std::optional<ordered_json> root = json::parse(std::string_view(json.data(), size_t(json.size())));
    if (!root)
        return timeline;
    const ordered_json *elements = elementList(*root);
    if (!elements)
        return timeline;
    int position = 0;
    for (const ordered_json &element : *elements) {
        // Counted before elements are dropped, so timelineIndex stays the place in the file: after
        // a leading null, the next element has position 1.
        const int p = position++;
        if (element.is_null())
            continue;
        const int index = extractSegmentIndex(element);
        if (index >= 0)
            timeline.append(standardizeTimelineEntry(element, p, index));
    }
    return timeline;
}

QList<NarrationTimelineEntry> NarrationTimeline::parseFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

void NarrationTimeline::preprocess(QList<NarrationTimelineEntry> &timeline)
{
    // A stable sort keeps file order among entries with equal starts.
    std::stable_sort(timeline.begin(), timeline.end(),
        [](const NarrationTimelineEntry &a, const NarrationTimelineEntry &b) { return a.startTime < b.startTime; });
    for (qsizetype i = 0; i + 1 < timeline.size(); ++i) {
        NarrationTimelineEntry &entry = timeline[i];
        const double nextStart = timeline.at(i + 1).startTime;
        // Entries 0–5 and 4–8 become 0–4 and 4–8, the first lasting 4. Gaps stay open, and of two
        // entries with the same start the earlier shrinks to zero length.
        if (entry.endTime > nextStart) {
            entry.endTime = nextStart;
            entry.duringTime = nextStart - entry.startTime;
        }
    }
}

int NarrationTimeline::findSegmentIndexByPosition(const QList<NarrationTimelineEntry> &timeline, double seconds)
{
    if (timeline.isEmpty())
        return -1;
    int lo = 0;
    int hi = int(timeline.size()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const NarrationTimelineEntry &entry = timeline.at(mid);
        // Both ends count as inside, so at a boundary shared by two entries the one probed first
        // wins: for 0–4 and 4–8, second 4 gives position 0.
        if (entry.startTime <= seconds && seconds <= entry.endTime)
            return mid;
        if (seconds >= entry.startTime)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // lo is now the first entry that starts later. With 0–2 and 3–5, second 2.5 gives position 1;
    // second 6 leaves lo at 2, past the list, hence -1.
    return lo < timeline.size() ? lo : -1;
}

double NarrationTimeline::parseTimeValue(const QString &text)
{
    bool numeric = false;
    const double plain = text.toDouble(&numeric);
    // Qt also reads "inf" and "nan" as numbers; they become 0 here so that no such value reaches
    // the sorting and the search.
    if (numeric)
        return std::isfinite(plain) ? plain : 0.0;
    const QStringList parts = text.split(u':');
    if (parts.size() != 2 && parts.size() != 3)
        return 0.0;
    const QString &last = parts.last();
    const qsizetype dot = last.indexOf(u'.');
    const QStringView secondsField = dot < 0 ? QStringView(last) : QStringView(last).left(dot);
    int milliseconds = 0;
    if (dot >= 0) {
        // The fraction counts in milliseconds: its first three digits, padded with zeros.
        const QString fraction = last.mid(dot + 1).left(3).leftJustified(3, u'0');
        // ".5" becomes "500", half a second, and ".1239" is cut to "123".
        const std::optional<int> value = wholeField(fraction);
        if (!value)
            return 0.0;
        milliseconds = *value;
    }
    const std::optional<int> seconds = wholeField(secondsField);
    // Taken from the end, so the minutes are found alike in two-part and three-part times.
    const std::optional<int> minutes = wholeField(parts.at(parts.size() - 2));
    const std::optional<int> hours = parts.size() == 3 ? wholeField(parts.first()) : std::optional<int>(0);
    // One unreadable field makes the whole time 0 rather than a partial sum.
    if (!seconds || !minutes || !hours)
        return 0.0;
    // "1:02:03.5" gives 3600 + 120 + 3 + 0.5 = 3723.5. Fields are not limited to 59, so "1:90" is
    // 150.
    return *hours * 3600.0 + *minutes * 60.0 + *seconds + milliseconds / 1000.0;
}
