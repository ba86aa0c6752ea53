// Writes song records in the key spellings and value kinds the readers take (the catalogue's own keys, the
// Kazakh aliases, pages, recommendations and cached entries) and a small catalogue asset, as the song catalogue
// fuzzer's corpus; the shipped catalogue itself comes from seeds.txt.
#include "app/utils/files/gzip_writer.h"
#include "tests/fuzz/fuzz_support.h"

int main(int argc, char **argv)
{
    const QByteArray catalogue
        = R"({"categories":[{"order":"2","category_code":"KUI","tracks_count":"12","totalSizeMb":1.5}],)"
          R"("songs":[{"id":"KUI-1","index":"7","title":" Сарыарқа ","performer":"Құрманғазы","categoryCode":"KUI",)"
          R"("year":"1975","durationSec":" 185.5 ","hasLyrics":"true","isRestrictedInChina":true},)"
          R"({"id":"POP-2","тақырыбы_title":"Елім-ай","жылы_year":2016,"санат_коды_category_code":"POP",)"
          R"("era":"Хит","genre":"Поп","vodPlayUrl":"https://v.test/a","audioUrl":"https://a.test/b"},7,{"id":""}]})";
    return fuzz::seedMain(argc, argv, "song_catalogue_seeds DIR",
        {catalogue, gzipCompress(catalogue), gzipCompress(R"({"categories":{},"songs":[]})"),
            R"({"index":-7.9,"sampleRateHz":"fast","format":"  ","vodPlayUrl":"  ","offlineDownloadAllowed":false,)"
            R"("қытайда_шектелген_is_restricted_in_china":true,"lyrics":"Сөзі","songType":"Күй","rhythm":"Баяу"})",
            R"({"items":[{"id":"a"},{"id":"b"},7,{"id":"c"}],"totalCount":"81","pageSize":0,"page":"2"})",
            R"({"Queue":[{"id":"flat","score":"2.5","matchReasons":[" a ","",3]},{"Song":{"id":"nested"}},1],)"
            R"("nextSong":{"song":{"id":"n1"},"score":1},"cooldownHours":"6"})",
            R"({"song":{"id":"x","title":"Ән"},"localFilePath":"/tmp/zelmora_song_x.mp3",)"
            R"("cachedAt":"2025-01-01T10:00:00.250Z","fileSizeBytes":"4096","fullListenCount":3})",
            R"({"audioUrl":"https://a.test/x","fallbackUrl":" ","lyrics":"Сөз","localFilePath":"/s.mp3"})",
            R"({"items":[],"totalCount":"9223372036854775807","pageSize":"7","page":"-9223372036854775808",)"
            R"("totalPages":"0",)"
            R"("durationSec":1e308,"fileSizeMb":-1e308,"sampleRateHz":9223372036854775807,"index":1e19})"});
}
