// Writes URLs as the back end writes them, error texts with server details and country names, as the server text
// fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

int main(int argc, char **argv)
{
    return fuzz::seedMain(argc, argv, "server_text_seeds DIR",
        {"\"\\uploads\\a.jpg\"", "~/./wwwroot/img/a.png", "//cdn.example.com/a.png?x=1",
            " https://cdn.example.com/a b.jpg ", "http://127.0.0.1:5008/uploads/x", "http://localhost/x?y#z",
            "https://sub.strova.kz:8443/a?b", "http://[::1]:80/v", "https://api.zelmora.kz:5008/x", "N/A",
            "data:image/png;base64,AAAA", "Exception: GET HTTP://10.0.0.5:8080/api/x failed",
            "db at 192.168.1.20:5432, down", "at /app/src/Service.cs: line 4",
            "err Server=db1;Database=x;User Id=sa;Password=p;Timeout=3", "HttpException: Сервер қатесі", "kazakhstan",
            " kz ", "中国"});
}
