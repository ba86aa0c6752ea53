// Writes narration timelines in the shapes the back end has used, as the narration timeline fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

int main(int argc, char **argv)
{
    return fuzz::seedMain(argc, argv, "narration_timeline_seeds DIR",
        {R"([{"index": 0, "start": 0, "end": 1.5}, {"index": 1, "start": 1.2, "end": 3}])",
            R"({"timeline": [{"id": "7", "start": "0:03.2", "end": "0:05"}]})",
            R"({"segments": [{"segmentIndex": 2, "startTime": 10}, null, {"index": -1}]})",
            R"({"data": [{"segment_id": 1, "beginTime": "01:02:03.04", "duration": 2}]})",
            R"({"items": [{"paragraph_index": "3", "begin": 1, "finish": "00:00:01,500"}]})",
            R"({"entries": [{"index": 4.5, "id": 4, "start_time": 1e308, "during_time": 1e308}]})",
            R"({"timePoints": [{"index": 2147483648, "end": "x"}]})", "{not json"});
}
