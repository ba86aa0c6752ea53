// Writes speech model records (a recognition release inside an installed record, a synthesis release with its
// addresses) and a pair of versions as the model release fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

int main(int argc, char **argv)
{
    return fuzz::seedMain(argc, argv, "model_release_seeds DIR",
        {R"({"model": {"id": "0123456789abcdef0123456789abcdef", "name": "Vospel ASR",)"
         R"( "version": "vospel-asr-1.4.0-rc.1+b7", "platform": "macos", "runtimeId": "vospel-asr-v1",)"
         R"( "downloadUrl": "https://cdn.zelmora.kz/m/asr.vspl", "sizeBytes": 1048576,)"
         R"( "sha256": "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789",)"
         R"( "sourceFingerprint": "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"},)"
         R"( "revision": 3})",
            R"({"release": {"id": "0123456789abcdef0123456789abcdef", "version": "2.1.0",)"
            R"( "runtimeId": "zelmora-tts-v1", "format": "vspl",)"
            R"( "sha256": "ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789", "sizeBytes": 2048.5,)"
            R"( "downloadPath": "/api/downloads/models/download/0123456789abcdef0123456789abcdef",)"
            R"( "downloadUrls": ["https://a.example/m.vspl"], "downloadCandidates": [{"url": "https://b.example/m.vspl",)"
            R"( "healthy": true}, {"url": "https://a.example/m.vspl"}]}, "revision": 7, "archivePath": "/x/y.vspl"})",
            "1.0.0-alpha.0x10\nv1.0.0-alpha.beta"});
}
