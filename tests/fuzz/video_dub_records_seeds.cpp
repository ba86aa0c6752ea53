// Writes the dubbing server's answers (job statuses, segment manifests, timelines, voices, the tools manifest)
// and stored active tasks, as the dubbing records fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

// The fuzz target tries each input first as a stored task and then, if it parses as an object,
// through every record reader, so a seed shaped for one reader also exercises the others. Raw
// literals with no comma between them join into one seed; a comma added or dropped there would
// split or merge documents without a compile error.
int main(int argc, char **argv)
{
    // Numbers and flags appear both bare and quoted, and some lists hold a bare 7 or 5 among their
    // objects. Timings include a segment stretched from 1000 to 2500 ms, one ending before it
    // starts (3000 to 2000), and entries listed out of source order (100 before 0). The last two
    // seeds sit at the signed 64-bit limits, where endMs minus startMs, or milliseconds times
    // 1000, no longer fits.
    return fuzz::seedMain(argc, argv, "video_dub_records_seeds DIR",
        {R"({"jobId":"j1","status":"Pausing","progress":"40","stage":"tts","hasAudio":"true","dubbingAvailable":1})",
            R"({"status":"completed","progress":40.5,"hasAudio":"1","errorMessage":null})",
            R"({"jobId":"j1","totalCount":"3","readyCount":1,"extra":true,"segments":[7,{"index":2,"startMs":100,)"
            R"("endMs":900,"dubbedStartMs":"120","dubbedEndMs":1000,"audioDurationMs":880,"sampleRate":24000,)"
            R"("speaker":"A","emotion":"calm","voice":"Kore","sourceText":"hi","translatedText":"сәлем",)"
            R"("ready":"true"},{"index":3,"startMs":0,"endMs":50,"dubbedStartMs":0,"dubbedEndMs":4000,"ready":true}]})",
            R"({"summary":"Қысқаша","segments":[{"startMs":0,"endMs":1000,"dubbedStartMs":0,"dubbedEndMs":2500,)"
            R"("dubbedAudioDurationMs":2400,"sourceText":"a","translatedText":"ә"},{"startMs":3000,"endMs":2000},)"
            R"({"startMs":"4000","endMs":"6000","dubbedStartMs":5000,"dubbedEndMs":5500}]})",
            R"({"defaultVoice":"Puck","voices":[{"name":"Puck"},{"label":"x"},5]})",
            R"({"version":"2.0.0","artifacts":[{"platform":"linux-x64","url":"https://x.test/ffmpeg",)"
            R"("sha256":"ab","sizeBytes":"1024"}]})",
            R"({"segments":{"index":1}})",
            R"({"jobId":"job_1","sourceVideoPath":"/d/s.mp4","displayName":"Бейне","durationSeconds":"12.5",)"
            R"("targetLanguage":"en","voice":"Kore","monitoringPaused":true,"finalizationPending":"true"})",
            R"({"jobId":"../x","sourceVideoPath":"/s.mp4"})",
            R"({"summary":"шекті","segments":[{"startMs":0,"endMs":9223372036854775807,)"
            R"("dubbedStartMs":9000000000000000000,)"
            R"("dubbedEndMs":-9000000000000000000,"dubbedAudioDurationMs":9000000000000000000},)"
            R"({"startMs":-9223372036854775808,)"
            R"("endMs":1e18,"dubbedStartMs":-1,"dubbedEndMs":1000000000000000000}]})",
            R"({"jobId":"j2","totalCount":-1,"readyCount":1e18,"segments":[{"index":-5,"startMs":-9223372036854775808,)"
            R"("endMs":9223372036854775807,"dubbedStartMs":9223372036854775807,"dubbedEndMs":-1,)"
            R"("audioDurationMs":9223372036854775807,"sampleRate":9223372036854775807,"ready":1}]})"});
}
