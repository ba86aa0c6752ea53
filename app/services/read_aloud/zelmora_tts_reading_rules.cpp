/*
 * Sets the reader's pace with two pure calculations. The prefetch limit is the smallest of what
 * memory, processor cores and measured synthesis speed each permit, from 2 to 10. The pause starts
 * from the last mark of the spoken text, may be replaced at a segment boundary, and is then scaled
 * by the reading speed.
 */
#include "app/services/read_aloud/zelmora_tts_reading_rules.h"

#include <algorithm>
#include <cmath>

namespace {

bool isClosingMark(QChar c)
{
    switch (c.unicode()) {
    case 0x0022:
    case 0x0027:
    case 0x201D:
    case 0x2019:
    case 0x0029:
    case 0x005D:
    case 0x00BB:
    case 0x007D:
    case 0xFF09:
    case 0x3011:
        return true;
    default:
        return false;
    }
}

bool isSoftMark(const QString &mark)
{
    return mark == u"," || mark == u";" || mark == u":" || mark == u"—" || mark == u"-";
}

int memoryLimit(int available, int total)
{
    // Either figure alone earns the tier: 900 MB available out of 8192 in total gives 8.
    if (available >= 3072 || total >= 12288)
        return 10;
    if (available >= 1800 || total >= 8192)
        return 8;
    if (available >= 1100 || total >= 6144)
        return 5;
    if (available >= 700 || total >= 4096)
        return 3;
    return 2;
}

int coreLimit(int cores)
{
    if (cores >= 8)
        return 10;
    if (cores >= 6)
        return 6;
    if (cores >= 4)
        return 4;
    return 2;
}

int ratioLimit(double ratio)
{
    if (ratio <= 0.45)
        return 10;
    if (ratio <= 0.75)
        return 6;
    if (ratio <= 1.15)
        return 4;
    return 2;
}

} // namespace

namespace ZelmoraTtsReadingRules {

int computePrefetchSegmentLimit(
    int availableMemoryMb, int processorCores, std::optional<double> synthesisRatio, int totalMemoryMb)
{
    int available = availableMemoryMb;
    // A figure below 1 means the available memory is unknown, so 35% of the total stands in: 4096
    // gives 1434, hence a limit of 5.
    if (available < 1)
        available = totalMemoryMb < 1 ? 1024 : int(std::lround(totalMemoryMb * 0.35));
    int limit = std::min(memoryLimit(available, totalMemoryMb), coreLimit(processorCores));
    if (synthesisRatio && std::isfinite(*synthesisRatio) && *synthesisRatio > 0)
        limit = std::min(limit, ratioLimit(*synthesisRatio));
    else
        limit = std::min(limit, 2); // unmeasured: assume a slow device
    return std::clamp(limit, 2, 10);
}

std::chrono::milliseconds computePauseDuration(const ZelmoraTtsBookSegment &segment, bool isLastInSegment,
    const std::optional<ZelmoraTtsBookSegment> &next, const QString &text, double speed)
{
    QString body = text.trimmed();
    while (!body.isEmpty() && isClosingMark(body.back()))
        body.chop(1);
    QString mark;
    // Three full stops count as one ellipsis and pause for 195 ms, not the 160 of a single stop.
    if (body.size() > 2 && body.endsWith(u"..."))
        mark = QStringLiteral("…");
    else if (!body.isEmpty())
        mark = body.back();

    double pause = 50;
    if (mark == u"…")
        pause = 195;
    else if (mark == u"!" || mark == u"?" || mark == u"！" || mark == u"？")
        pause = 175;
    else if (mark == u"." || mark == u"。")
        pause = 160;
    else if (isSoftMark(mark))
        pause = 55;

    // Headings outrank the mark. A break before the next segment gives 205 even after a comma, but
    // a paragraph edge does so only when the mark is not soft, so a paragraph ending in a comma
    // keeps its 55. With no next segment the mark's pause stands.
    if (isLastInSegment && next) {
        if (segment.isHeading && next->isHeading)
            pause = 195;
        else if (segment.isHeading)
            pause = 255;
        else if (next->isHeading)
            pause = 270;
        else if (next->afterBreak || (!isSoftMark(mark) && (segment.isParagraph || next->isParagraph)))
            pause = 205;
    }
    // Faster reading shortens the pause: a full stop at speed 1.25 gives 160 / 1.25 = 128 ms.
    const double scaled = std::round(pause / std::clamp(speed, 0.75, 1.5));
    return std::chrono::milliseconds(std::clamp(static_cast<qint64>(scaled), qint64(30), qint64(400)));
}

} // namespace ZelmoraTtsReadingRules
