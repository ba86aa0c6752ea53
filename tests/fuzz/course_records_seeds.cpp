// Writes courses with sections and lessons, play answers, enrolment states and comments in the shapes and value
// kinds the course readers take, as the course records fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

// The list makes seven files, seed-0 to seed-6; raw strings with no comma between them are pieces
// of the same JSON text, so the commas at the line ends decide where one input stops. seedMain's
// answer becomes the exit code.
int main(int argc, char **argv)
{
    // The last input sits on the integer limits: 9223372036854775807 is the largest signed 64-bit
    // value, 2147483647 and -2147483648 are the 32-bit ends, and "2147483648" and -2147483649 lie
    // one step outside them. The input with "items" is read as a record itself and then once for
    // each of its two items. The comments stand in a bare list, which the fuzzer reads as records
    // but not as a play answer.
    return fuzz::seedMain(argc, argv, "course_records_seeds DIR",
        {R"({"courseId":"c1","title":"Домбыра","description":"","thumbnailUrl":"/t.png",)"
         R"("coverUrl":"https://media.example.org/c.jpg","isPublished":true,"studentCount":3,)"
         R"("rating":4.0,"isLiked":true,"requireEnrollmentApproval":true,)"
         R"("enrollmentEndUtc":"2026-01-01T00:00:00.250Z","sections":[{"sectionId":"s1",)"
         R"("isPublished":true,"orderIndex":2,"contents":[{"contentId":"l1","durationSec":60,)"
         R"("isCompleted":false,"vodStatus":"completed"}]}],"standaloneContents":[]})",
            R"({"courseId":42,"title":"Күй","isPublished":"true","isLiked":1,"coverMediaId":"abc",)"
            R"("isFavorited":true,"rating":"4.5","level":{"a":1},"sections":{},"studentCount":"17",)"
            R"("createdAt":"not a date","createdAtUtc":"2025-03-01T08:00:00Z","updatedAtUtc":"2025-03-02T08:00:00Z"})",
            R"({"items":[{"sections":[{"contents":[{"duration":1.5}]}]},{"standaloneContents":[{"title":5}]}]})",
            R"({"title":"x","data":{"sources":[{"file":"https://media.example.org/v.m3u8"}]},)"
            R"("playUrl":" /media/a.mp4 ",)"
            R"("streamUrl":"https://s.example.org/1","vodPlayUrl":"https://v.example.org/2"})",
            R"({"isEnrolled":true,"hasAccess":true,"status":"rejected","enrollmentStatus":"Approved",)"
            R"("message":"Кейін","enrolledAtUtc":"2025-03-01T08:00:00Z","canEnroll":false})",
            R"([{"commentId":7,"rating":"4","createdAt":"soon","likeCount":2.5,"userName":null,"isQuestion":true},)"
            R"({"commentId":3,"courseId":"c1","userId":"u","content":"Керемет",)"
            R"("createdAt":"2025-03-01T08:00:00+05:00"}])",
            R"({"courseId":"c9","studentCount":9223372036854775807,"lessonCount":"2147483648","duration":-2147483649,)"
            R"("rating":"1e308","reviewCount":1e18,"sections":[{"orderIndex":2147483647,)"
            R"("contents":[{"orderIndex":-2147483648,)"
            R"("duration":9223372036854775807}]}],"createdAt":"9999-12-31T23:59:59.999Z",)"
            R"("updatedAt":"0000-01-01T00:00:00Z"})"});
}
