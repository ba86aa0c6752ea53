/*
 * Names single UTF-16 code units, so that drawing code can turn an icon into a one-character
 * string and paint it like text. The values run from 0xe000 to 0xf20c, inside Unicode's private
 * use area (0xe000 to 0xf8ff), where the standard gives them no meaning: the same character drawn
 * in another font shows a missing-glyph box or an unrelated picture. The constants hold no state
 * and do not depend on one another, so their order carries no meaning.
 */
#pragma once

// Code points of the Material Icons font (the AppFonts::icons role) for the icons the interface draws. Where
// the font has no outlined or rounded variant of an icon, the plain one stands in for it.
namespace MaterialIcons {

// The type matters: QChar converts from a char16_t as a character, while arithmetic on one yields
// an int, a plain number. With inline, the source files that include the header share one object
// instead of each having its own copy.
inline constexpr char16_t notes = 0xe26c;
inline constexpr char16_t formatQuote = 0xe244;
inline constexpr char16_t reportGmailerrorred = 0xf052;
inline constexpr char16_t warningAmber = 0xf083;
inline constexpr char16_t starOutline = 0xf06f;
inline constexpr char16_t lightbulbOutline = 0xe90f;
// A variant's code cannot be computed from its filled form: this one is far from checkCircle
// (0xe86c), although infoOutline (0xe88f) directly follows info (0xe88e).
inline constexpr char16_t checkCircleOutline = 0xe92d;
inline constexpr char16_t infoOutline = 0xe88f;
inline constexpr char16_t book = 0xe865;
inline constexpr char16_t science = 0xea4b;
inline constexpr char16_t autoAwesome = 0xe65f;
inline constexpr char16_t help = 0xe887;
inline constexpr char16_t bookmark = 0xe866;
inline constexpr char16_t textFields = 0xe262;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t emojiEvents = 0xea23;
inline constexpr char16_t mood = 0xe7f2;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t autoStories = 0xe666;
inline constexpr char16_t chatBubbleOutline = 0xe0cb;
inline constexpr char16_t playCircleOutline = 0xe039;
inline constexpr char16_t code = 0xe86f;
inline constexpr char16_t taskAlt = 0xe2e6;
inline constexpr char16_t list = 0xe896;
inline constexpr char16_t tableChart = 0xe265;
inline constexpr char16_t labelOutline = 0xe893;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t pushPin = 0xf10d;
inline constexpr char16_t fileDownload = 0xe2c4;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t autorenew = 0xe863;
inline constexpr char16_t swapVert = 0xe8d5;
inline constexpr char16_t menuBook = 0xea19;
inline constexpr char16_t cloudDownload = 0xe2c0;
inline constexpr char16_t downloading = 0xf001;
inline constexpr char16_t arrowDownward = 0xe5db;
inline constexpr char16_t priorityHigh = 0xe645;
inline constexpr char16_t speed = 0xe9e4;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t shoppingBag = 0xf1cc;
inline constexpr char16_t favorite = 0xe87d;
inline constexpr char16_t deleteForever = 0xe92b;
inline constexpr char16_t logout = 0xe9ba;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t verified = 0xef76;
inline constexpr char16_t systemUpdate = 0xe62a;
inline constexpr char16_t login = 0xea77;
inline constexpr char16_t personAdd = 0xe7fe;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t personOutline = 0xe7ff;
inline constexpr char16_t school = 0xe80c;
inline constexpr char16_t editNote = 0xe745;
inline constexpr char16_t fingerprint = 0xe90d;
inline constexpr char16_t contentCopy = 0xe14d;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t favoriteBorder = 0xe87e;
inline constexpr char16_t bookmarkBorder = 0xe867;
inline constexpr char16_t videocam = 0xe04b;
inline constexpr char16_t headphones = 0xf01f;
inline constexpr char16_t history = 0xe889;
// The highest value here. A code above 0xffff would not fit the type: 0x1f600 would be cut to
// 0xf600, a different character.
inline constexpr char16_t leaderboard = 0xf20c;
inline constexpr char16_t insights = 0xf092;
inline constexpr char16_t schedule = 0xe8b5;
inline constexpr char16_t bolt = 0xea0b;
inline constexpr char16_t playArrow = 0xe037;
// POSIX declares a global function of the same name in unistd.h, so keep the MaterialIcons::
// prefix at the point of use: after a using-directive the bare name would be ambiguous wherever
// that header is included.
inline constexpr char16_t pause = 0xe034;
inline constexpr char16_t skipNext = 0xe044;
inline constexpr char16_t skipPrevious = 0xe045;
inline constexpr char16_t recordVoiceOver = 0xe91f;
inline constexpr char16_t hearing = 0xe023;
inline constexpr char16_t graphicEq = 0xe1b8;
inline constexpr char16_t info = 0xe88e;
// The suffix is needed because `public` alone is a C++ keyword and cannot name a constant.
inline constexpr char16_t publicGlobe = 0xe80b;
inline constexpr char16_t article = 0xef42;
inline constexpr char16_t ondemandVideo = 0xe63a;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t supportAgent = 0xf0e2;
inline constexpr char16_t cloudOff = 0xe2c1;
inline constexpr char16_t notificationsActive = 0xe7f7;
inline constexpr char16_t send = 0xe163;
inline constexpr char16_t imageNotSupported = 0xf116;
inline constexpr char16_t zoomOutMap = 0xe56b;
// The lowest value here, directly after the surrogate range (0xd800 to 0xdfff), so it is still a
// whole character on its own.
inline constexpr char16_t errorIcon = 0xe000;
inline constexpr char16_t pauseCircleFilled = 0xe035;
inline constexpr char16_t playCircleFilled = 0xe038;
inline constexpr char16_t downloadDone = 0xf091;

// The bookshelf's actions and states.
inline constexpr char16_t share = 0xe80d;
// Shares its name with a POSIX function too, as pause does.
inline constexpr char16_t link = 0xe157;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t pictureAsPdf = 0xe415;
inline constexpr char16_t storage = 0xe1db;
inline constexpr char16_t deleteSweep = 0xe16c;
// `delete` is a keyword as well, hence the suffix.
inline constexpr char16_t deleteIcon = 0xe872;
inline constexpr char16_t cloudUpload = 0xe2c3;
inline constexpr char16_t warning = 0xe002;
inline constexpr char16_t openInNew = 0xe89e;
inline constexpr char16_t networkCheck = 0xe640;
inline constexpr char16_t reportProblem = 0xe160;

inline constexpr char16_t volumeUp = 0xe050;
inline constexpr char16_t volumeOff = 0xe04f;
inline constexpr char16_t moreVert = 0xe5d4;
inline constexpr char16_t arrowForward = 0xe5c8;
inline constexpr char16_t equalizer = 0xe01d;
inline constexpr char16_t tv = 0xe333;
inline constexpr char16_t spa = 0xeb4c;
inline constexpr char16_t personSearch = 0xf106;
inline constexpr char16_t save = 0xe161;
inline constexpr char16_t errorOutline = 0xe001;
inline constexpr char16_t star = 0xe838;

// The reader's top bar and page dock.
inline constexpr char16_t toc = 0xe8de;
inline constexpr char16_t bookmarkAdd = 0xe598;
inline constexpr char16_t bookmarks = 0xe98b;
// One below chevronRight (0xe5cc): a slip in the last digit still compiles and draws a different
// icon.
inline constexpr char16_t chevronLeft = 0xe5cb;

} // namespace MaterialIcons
