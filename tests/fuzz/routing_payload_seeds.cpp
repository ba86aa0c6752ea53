// Writes routing settings, download node lists and geo-IP answers, valid and refused, as the routing fuzzer's
// corpus.
#include "tests/fuzz/fuzz_support.h"

// Supplies three settings answers, three node lists and four country answers. The fuzz target does
// not sort them by kind: each parsed payload goes through the country reader and both
// configuration methods, so every seed also tests the readers it was not written for.
int main(int argc, char **argv)
{
    // The first node list mixes entries to be told apart within one answer: a string, a node
    // without an address, one padded with spaces, a disabled one and priorities 2 and 0.5. The
    // later lists isolate one oddity each, a private IPv4 host and a priority given as text.
    return fuzz::seedMain(argc, argv, "routing_payload_seeds DIR",
        {R"({"success":true,"chinaDomain":"cn.zelmora.kz","chinaHttpsBaseUrl":"https://cn.zelmora.kz/",)"
         R"("chinaHttpFallbackBaseUrl":"http://cn.zelmora.kz"})",
            R"({"success":true,"chinaDomain":"","chinaHttpsBaseUrl":"https://203.0.113.10:8443",)"
            R"("chinaHttpFallbackBaseUrl":""})",
            R"({"success":true,"chinaDomain":"x.kz:443","chinaHttpsBaseUrl":"https://a.kz/x",)"
            R"("chinaHttpFallbackBaseUrl":"http://b.kz"})",
            R"({"success":true,"nodes":["not an object",{"id":"no-url"},)"
            R"({"id":1,"httpsBaseUrl":" https://kz1.zelmora.kz/ ","httpFallbackBaseUrl":"http://kz1.zelmora.kz","priority":2},)"
            R"({"id":"off","httpsBaseUrl":"https://off.zelmora.kz","enabled":false},)"
            R"({"id":"kz2","httpsBaseUrl":"https://kz2.zelmora.kz","httpFallbackBaseUrl":"http://other.zelmora.kz",)"
            R"("priority":0.5,"enabled":true},{"id":"old","httpsBaseUrl":"https://strova.kz"}]})",
            R"({"success":true,"nodes":[{"id":"a","httpsBaseUrl":"https://10.1.2.3"}]})",
            R"({"success":true,"nodes":[{"id":"b","httpsBaseUrl":"https://b.zelmora.kz","priority":"1"}]})",
            R"({"success":true,"data":{"country":"kz"}})", R"({"Country_Code":"de","success":true})",
            R"([{"ip":"x"},{"country":"us"},{"country":"kz"}])",
            R"({"data":{"result":{"location":{"country":"Kazakhstan"}}}})"});
}
