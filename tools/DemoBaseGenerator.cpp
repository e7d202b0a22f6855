// orvisto-demobase: writes the demo base that `make run` opens (data/examples/demo.ovb) and the cover
// pictures its records name (data/examples/covers/*.png). Its output is committed, so the program
// never needs this tool; run it again only when the demo changes:
//
//     build/bin/orvisto-demobase data/examples
//
// CMake (top-level CMakeLists.txt, after orvisto_core is defined):
//
//     option(ORVISTO_DEMOBASE "Build the demo base generator orvisto-demobase" OFF)
//     if(ORVISTO_DEMOBASE)
//         add_executable(orvisto-demobase ${CMAKE_SOURCE_DIR}/tools/DemoBaseGenerator.cpp)
//         target_link_libraries(orvisto-demobase PRIVATE orvisto_core Qt6::Gui)
//     endif()
//
// Usage: orvisto-demobase [--today yyyy-mm-dd] OUTPUT_FOLDER
//
// The collection is hand-made: every artist, director and title is invented. Everything is fixed
// except the dates of entry, purchase and lending, which are counted back from the day the tool
// runs (or --today), so a freshly generated base always has a few new records, a few recent loans
// and loans that are overdue. The base is written through the INI store and the format helpers, so
// its signature and value forms are the program's own.

#include "settings/Settings.h"
#include "storage/BaseDesign.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"

#include <QConicalGradient>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

namespace orvisto {
namespace {

// ---- Dictionaries, carriers, contacts ---------------------------------------------------------------

// Carrier list indexes: the six built-in carriers, then the base's own.
enum TCarrier : int { kCD = 1, kCDR = 2, kDVD = 4, kHDD = 5, kVHS = 6, kVinyl = 7, kBluRay = 8, kTape = 9 };
// Position ties these names to TCarrier: with six built-in carriers before them, the first entry
// gets index 7 (kVinyl), the next 8 and the last 9. A new carrier goes at the end of both lists,
// since records store the index.
const char* const kOwnCarriers[] = {"Винил", "Blu-ray", "Кассета"};

// Dictionary 1, "Жанры" (single choice). Entry 17 was deleted by the user: its number stays unused.
enum TGenre : int {
    // These numbers are written into the records and also pick the name, as entry n stands at
    // kGenres[n - 1]. Inserting a genre in the middle would shift the later ones away from their
    // names. IsFilmGenre also relies on the music genres coming first.
    gRock = 1,
    gJazz,
    gBlues,
    gClassic,
    gFolk,
    gElectronic,
    gPop,
    gSongwriter,
    gAmbient,
    gSoundtrack,
    gDrama,
    gComedy,
    gSciFi,
    gCrime,
    gAnimation,
    gDocumentary,
    gMusical = 18,
};
// The empty string holds place 17, so that «Мюзикл» sits at array index 17 and keeps number 18.
// WriteDictionary writes no key for an empty entry but still counts it, so the last number becomes
// 18.
const char* const kGenres[] = {
    "Рок",     "Джаз",      "Блюз",  "Классика", "Фолк",       "Электроника", "Поп",        "Авторская песня",
    "Эмбиент", "Саундтрек", "Драма", "Комедия",  "Фантастика", "Детектив",    "Мультфильм", "Документальный",
    "",        "Мюзикл",
};
// One comparison is enough because the film genres start at gDrama (11) and gMusical (18) lies
// above them too. gSoundtrack (10) counts as music, and so does an item without a genre (0). A
// music genre added after gDrama would be taken for a film.
bool IsFilmGenre(int genre) {
    return genre >= gDrama;
}

// Dictionary 2, "Метки" (multiple choice).
enum TTag : int {
    // Tag n is named by kTags[n - 1]. A record stores its tags as these numbers, so both lists
    // must keep the same order.
    tFavourite = 1,
    tGift,
    tLive,
    tCollector,
    tRoad,
    tParty,
    tAutograph,
    tRemaster,
    tSubtitles,
    tKids,
    tRainy,
    tRare,
};
const char* const kTags[] = {
    "любимое",          "подарок",       "концертная запись",  "коллекционное издание",
    "в дорогу",         "для вечеринки", "с автографом",       "ремастеринг",
    "русские субтитры", "для детей",     "на дождливый вечер", "редкость",
};

// Dictionary 3, "Полка" (single choice): where the item stands.
enum TShelf : int {
    // sByRule is a marker inside this tool: WriteDemo replaces it with the result of DefaultShelf
    // before a record is written. sNone, by contrast, is a real answer and leaves the shelf column
    // empty.
    sByRule = -1,
    sNone = 0,
    sShelfA = 1,
    sShelfB,
    sTvStand,
    sVinylBox,
    sNursery,
    sLoft,
    sDacha
};
// Shelf n is entry n - 1 here, and -1 and 0 have no entry.
const char* const kShelves[] = {
    "Гостиная, стеллаж A",
    "Гостиная, стеллаж B",
    "Гостиная, тумба под телевизором",
    "Кабинет, коробка с винилом",
    "Детская",
    "Антресоль",
    "Дача",
};

// Contacts. Number 7 was deleted: "Last" stays 8 and the number is never reused.
enum TContact : int { cAndrey = 1, cKate, cIrina, cMikhail, cTom, cOlga, cClub = 8 };
// One row of the contact list, which is stored as dictionary 0. The number is given explicitly and
// not taken from the position in the table, because the numbering has a gap. Empty texts and
// colours of -1 produce no key at all in the base.
struct TDemoContact {
    int number;
    const char* name;
    const char* phone;
    const char* mail;
    const char* comment;
    int32_t ownerFont, ownerBack, debtFont, debtBack; // -1: the general colour setting
};
// Items refer to these rows through the TContact numbers, in Owner() and Lent(). The two colour
// pairs are independent: Андрей has only the debt pair, Kate only the owner pair and Tom neither.
const TDemoContact kContacts[] = {
    {cAndrey, "Андрей Климов", "+7 911 555-01-23", "andrey.klimov@example.org", "сосед, любит джаз", -1, -1,
     RgbColour(128, 0, 0), RgbColour(255, 228, 228)},
    {cKate, "Kate Morgan", "+44 20 7946 0321", "kate.morgan@example.org", "коллега, кино по пятницам",
     RgbColour(0, 100, 0), RgbColour(224, 245, 224), -1, -1},
    {cIrina, "Ирина Соболева", "+7 921 555-44-10", "irina.soboleva@example.org", "", -1, -1,
     RgbColour(0, 0, 139), RgbColour(224, 236, 255)},
    {cMikhail, "Михаил Орехов", "+7 916 555-78-90", "m.orekhov@example.org", "брат", RgbColour(128, 64, 0),
     RgbColour(255, 240, 216), -1, -1},
    {cTom, "Tom Baxter", "+1 202 555 0147", "tom.baxter@example.org", "", -1, -1, -1, -1},
    {cOlga, "Ольга Лапина", "+7 903 555-12-12", "olga.lapina@example.org", "киноклуб «Восьмой ряд»", -1, -1,
     RgbColour(120, 60, 0), RgbColour(255, 250, 205)},
    {cClub, "Клуб «Винил по четвергам»", "+7 812 555-30-30", "club@example.org", "обмен пластинками",
     RgbColour(90, 40, 120), RgbColour(240, 228, 248), -1, -1},
};
// Written as the highest contact number handed out, which is 8 although the table has seven rows.
// A contact added with a higher number must move this constant too.
constexpr int kLastContact = cClub;

// ---- Records -----------------------------------------------------------------------------------------

struct TItem {
    // Both texts are UTF-8 and feed the hashes that choose the cover's look and the purchase date.
    // Correcting a title therefore also changes its picture.
    std::string artist, title;
    // The carrier and discs are packed into one value as carrier * 64 + discs, so discs must stay
    // below 64. For the later discs of a set the collection puts the disc's place here: the third
    // film of the trilogy has 3, not 1.
    int carrier = kCD, discs = 1, genre = 0, year = 0, minutes = 0;
    std::vector<int> tags;
    // Left at sByRule, the shelf follows from the carrier, genre, tags and artist. Only the items
    // that stand somewhere unusual need a call to Shelf().
    int shelf = sByRule;
    bool original = true;
    // When false, the purchase column stays empty. NoDate() clears it, and so does Owner().
    bool boughtKnown = true;
    std::string notes;
    std::vector<std::string> lines;
    // Ranges from 0 to 2: the first picture is the front, the second the back. File names
    // distinguish only these two, so a third would overwrite the back.
    int covers = 0;
    bool continuesSet = false; // a further disc of the previous item's set: same number, entered with it
    // The owner and lentTo are contact numbers, and 0 stands for nobody. lentDaysAgo counts back
    // from the day given to WriteDemo and matters only when lentTo is set.
    int owner = 0, lentTo = 0, lentDaysAgo = 0;
    // A value above 0 takes the item out of the shuffle and fixes its entry day; 0 leaves the day
    // to be worked out from the item's place in the entry order.
    int recentDaysAgo = 0; // entered only days ago (shown as new)

    // Like the other setters, this returns a changed copy and leaves the object alone. That lets
    // calls be chained on the temporary from R() inside the initialiser list, in whatever order
    // reads best.
    TItem Discs(int n) const {
        TItem c = *this;
        c.discs = n;
        return c;
    }
    // Replaces the whole tag list. The order of writing does not matter: {tKids, tSubtitles} is
    // {10, 9}, gets sorted to {9, 10} and ends up in the record as "9;10".
    TItem Tags(std::initializer_list<int> t) const {
        TItem c = *this;
        c.tags = t;
        std::sort(c.tags.begin(), c.tags.end()); // as the chooser hands them back
        return c;
    }
    // Overrides the rule in DefaultShelf for this item, as for the records kept at the dacha.
    TItem Shelf(int s) const {
        TItem c = *this;
        c.shelf = s;
        return c;
    }
    TItem Copy() const {
        TItem c = *this;
        c.original = false;
        return c;
    }
    TItem NoDate() const {
        TItem c = *this;
        c.boughtKnown = false;
        return c;
    }
    TItem Note(const char* n) const {
        TItem c = *this;
        c.notes = n;
        return c;
    }
    // Without an argument the item gets a front picture only; Cover(2) adds the back.
    TItem Cover(int n = 1) const {
        TItem c = *this;
        c.covers = n;
        return c;
    }
    // The item joins the unit before it in Collection(), so it must directly follow the other
    // discs of its set, and the first disc must not be marked Recent(). Otherwise it would be
    // attached to an unrelated item.
    TItem Set() const {
        TItem c = *this;
        c.continuesSet = true;
        return c;
    }
    // Somebody else's item has no purchase date here, so the flag is cleared together with setting
    // the owner.
    TItem Owner(int who) const {
        TItem c = *this;
        c.owner = who;
        c.boughtKnown = false;
        return c;
    }
    // The loan also affects the entry day: WriteDemo puts it at least seven days before the
    // lending. Lent(cIrina, 41) thus means the record was entered at least 48 days ago.
    TItem Lent(int who, int daysAgo) const {
        TItem c = *this;
        c.lentTo = who;
        c.lentDaysAgo = daysAgo;
        return c;
    }
    // Needs a positive number, since 0 is what an ordinary item has. Keep the values different
    // from each other: the recent items are sorted by them, and std::sort promises no order for
    // equal ones.
    TItem Recent(int daysAgo) const {
        TItem c = *this;
        c.recentDaysAgo = daysAgo;
        return c;
    }
    // Description lines, separated by '|'.
    TItem About(const char* text) const {
        // Cuts the text at each bar and appends the pieces. For "a|b" the first bar is at 1,
        // giving "a" and a new start of 2; no further bar is found, so the rest, "b", is added and
        // the loop stops. An empty text gives one empty line.
        TItem c = *this;
        std::string s = text;
        size_t start = 0;
        // The comparison is <= so that a text ending in a bar still yields its empty last line:
        // for "a|" start becomes 2, equal to the size, and substr at that position is allowed and
        // empty.
        while (start <= s.size()) {
            const size_t bar = s.find('|', start);
            c.lines.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        return c;
    }
};

// duration "h:mm"
TItem R(const char* artist, const char* title, int carrier, int genre, int year, const char* duration) {
    // Fills in what every item has. The remaining members keep their defaults: one disc, an
    // original, shelf by rule, no pictures and no loan.
    TItem it;
    it.artist = artist;
    it.title = title;
    it.carrier = carrier;
    it.genre = genre;
    it.year = year;
    int h = 0, m = 0;
    // "6:40" becomes 6 * 60 + 40 = 400 minutes. The %d conversion reads decimal, so the leading
    // zero in "1:08" is harmless. Text that does not match leaves the preset zeros.
    std::sscanf(duration, "%d:%d", &h, &m);
    it.minutes = h * 60 + m;
    return it;
}

// The order of this list is not the order of the records, which WriteDemo shuffles. An item's
// index here identifies it throughout that method. Adding an item that is neither recent nor part
// of a set changes the number of units, and with it the shuffle and most record numbers.
std::vector<TItem> Collection() {
    return {
        // ---- Music, English-language ----
        R("Harbour Lights Quartet", "Blue Lantern Sessions", kCD, gJazz, 1995, "0:58")
            .Tags({tFavourite})
            .Cover()
            .About(
                "Студийный альбом квартета, записан за два дня.|Лучшая вещь — «Tugboat Waltz», шестой трек."),
        R("Harbour Lights Quartet", "Live at the Blue Lantern (disc 1)", kCD, gJazz, 1998, "1:04")
            .Tags({tLive, tCollector})
            .Cover(2)
            .Note("бокс из двух дисков")
            .About("Концерт в клубе «Blue Lantern», первое отделение.|Буклет на 24 страницы с фотографиями."),
        R("Harbour Lights Quartet", "Live at the Blue Lantern (disc 2)", kCD, gJazz, 1998, "0:59")
            .Discs(2)
            .Tags({tLive, tCollector})
            .Set()
            .About("Второе отделение и бисы."),
        R("Harbour Lights Quartet", "Night Ferry", kVinyl, gJazz, 1989, "0:41")
            .Tags({tRare})
            .Note("первый тираж"),
        R("Harbour Lights Quartet", "Harbour Lights Christmas", kCD, gJazz, 2010, "0:44")
            .Tags({tGift, tRainy})
            .NoDate()
            .Note("подарок на Новый год"),
        R("Mara Linden", "Salt and Heather", kCD, gFolk, 2004, "0:47")
            .Tags({tRainy})
            .Cover()
            .About("Дебютный альбом. Гитара, скрипка и очень тихий голос."),
        R("Mara Linden", "The Orchard Songs", kCD, gFolk, 2007, "0:52"),
        R("Mara Linden", "Lanterns on the Water", kVinyl, gFolk, 2012, "0:44")
            .Tags({tFavourite, tAutograph})
            .Cover()
            .Note("подписана на концерте")
            .About("Автограф на обороте конверта.|Вкладыш с текстами песен."),
        R("Mara Linden", "Live at St. Bride's", kCD, gFolk, 2015, "1:03").Tags({tLive}),
        R("The Paper Comets", "Radio Silence", kCD, gRock, 1996, "0:49")
            .Tags({tRoad})
            .Cover()
            .Lent(cAndrey, 5)
            .About("Громкий, солнечный гитарный альбом.|Андрей взял послушать в машине."),
        R("The Paper Comets", "Static Summer", kCD, gRock, 1999, "0:53").Tags({tRoad, tParty}),
        R("The Paper Comets", "Kites over Kingsway", kCD, gRock, 2002, "0:46"),
        R("The Paper Comets", "Live in Leeds", kDVD, gRock, 2005, "1:42")
            .Tags({tLive})
            .About("Концерт и документальный фильм о турне.|Звук Dolby Digital 5.1."),
        R("The Paper Comets", "B-Sides and Broken Strings", kCDR, gRock, 2008, "0:58")
            .Copy()
            .NoDate()
            .Note("самодельный сборник"),
        R("Elliot Crane Trio", "Slow Rivers", kCD, gJazz, 2001, "0:55").Tags({tRainy}),
        R("Elliot Crane Trio", "Midnight at Crane's", kCDR, gJazz, 2003, "1:01")
            .Copy()
            .Note("копия с диска Андрея"),
        R("Violet Static", "Signal Bloom", kCD, gElectronic, 2010, "0:50").Tags({tParty}).Cover(),
        R("Violet Static", "Neon Tide", kHDD, gElectronic, 2014, "0:57").Copy().Note("FLAC, 24 бит"),
        R("Violet Static", "Glass Frequencies", kVinyl, gElectronic, 2017, "0:43")
            .Tags({tCollector})
            .Cover()
            .About("Прозрачный винил, тираж 500 экземпляров."),
        R("Violet Static", "Remix Atlas", kHDD, gElectronic, 2019, "1:15")
            .Copy()
            .Recent(3)
            .Note("купил в цифре"),
        R("Jonah Reeves", "Delta Lamp Blues", kCD, gBlues, 1993, "0:44"),
        R("Jonah Reeves", "Rust & Rye", kCD, gBlues, 1997, "0:48")
            .Tags({tFavourite})
            .Cover()
            .Lent(cMikhail, 2),
        R("Jonah Reeves", "Live at Maple Hall", kCD, gBlues, 2000, "1:37")
            .Discs(2)
            .Tags({tLive})
            .About("Двойной концертный альбом с гостями.|На втором диске — акустический сет."),
        R("The Fenwick Ramblers", "Crooked Fields", kCD, gFolk, 2008, "0:42").Tags({tRoad}),
        R("The Fenwick Ramblers", "Songs from the Ferry Inn", kCD, gFolk, 2011, "0:46"),
        R("Saltmarsh", "Low Tide Cartography", kCD, gAmbient, 2009, "1:02")
            .Tags({tRainy})
            .Cover()
            .About("Полевые записи морского берега и синтезатор.|Лучше всего слушать в наушниках."),
        R("Saltmarsh", "Fog Index", kHDD, gAmbient, 2015, "0:48").Copy(),
        R("Saltmarsh", "Breakwater", kVinyl, gAmbient, 2020, "0:41")
            .Tags({tCollector})
            .Recent(1)
            .Cover()
            .Note("серый мраморный винил"),
        R("Ada Whitlock", "Paper Hearts Parade", kCD, gPop, 2006, "0:41").Tags({tParty}),
        R("Ada Whitlock", "Telephone Weather", kCD, gPop, 2009, "0:44").Tags({tParty, tRoad}).Cover(),
        R("Ada Whitlock", "Singles 2004–2012", kCD, gPop, 2013, "1:11").Tags({tRemaster}),
        R("Greyhound Hotel", "Greyhound Hotel", kCD, gRock, 1989, "0:51")
            .Tags({tRemaster})
            .Note("переиздание 2011 года")
            .About("Дебютный альбом в ремастеринге, три бонус-трека."),
        R("Greyhound Hotel", "Check-Out Time", kCD, gRock, 1991, "0:47"),
        R("Greyhound Hotel", "Room 214", kVinyl, gRock, 1993, "0:39").Tags({tRare}).Cover(),
        R("Orchestra of the Seventh Pier", "Sea Symphonies", kCD, gClassic, 2000, "1:08"),
        R("Orchestra of the Seventh Pier", "Winter Nocturnes", kCD, gClassic, 2003, "0:57")
            .Tags({tRainy})
            .Cover(),
        R("Lucas Brand & the Night Shift", "Graveyard Shift Boogie", kCD, gBlues, 1998, "0:45")
            .Tags({tParty}),
        R("Lucas Brand & the Night Shift", "Last Bus Home", kTape, gBlues, 1994, "0:46")
            .Note("с рынка в Праге"),
        R("Cobalt Arcade", "Insert Coin", kCD, gElectronic, 2008, "0:49").Tags({tParty}).Cover(),
        R("Cobalt Arcade", "High Score City", kHDD, gElectronic, 2012, "0:52").Copy(),
        R("Nora Vale", "Velvet Hours", kCD, gJazz, 2005, "0:50")
            .Tags({tFavourite, tRainy})
            .Cover()
            .About("Вокальный джаз, стандарты и две свои песни."),
        R("Nora Vale", "Autumn in Two Voices", kCD, gJazz, 2010, "0:48"),
        R("The Quiet Engines", "Signals from the Lighthouse", kCD, gRock, 2007, "1:06"),
        R("The Quiet Engines", "Weathervane", kVinyl, gRock, 2013, "1:14")
            .Discs(2)
            .Tags({tCollector})
            .Cover()
            .About("Два диска в раскладном конверте.|Код для скачивания использован."),
        R("The Copperfield Strings", "Banjo Weather", kCD, gFolk, 2010, "0:43"),
        R("The Copperfield Strings", "Sunday at Copperfield", kCD, gFolk, 2013, "0:45").Tags({tRoad}),
        R("Marcus Dell Big Band", "Swing for the Weekend", kCD, gJazz, 1997, "0:57").Tags({tParty}),
        R("Marcus Dell Big Band", "Brass and Neon", kCD, gJazz, 2001, "0:54").Cover(),
        R("Luna Calder", "Satellite Lullabies", kCD, gPop, 2015, "0:40").Tags({tRainy}).Cover(),
        R("Luna Calder", "Afterglow Avenue", kHDD, gPop, 2018, "0:44").Copy(),
        R("Wren & Ashby", "Two Chairs and a Fiddle", kCD, gFolk, 2006, "0:39"),
        R("The Hollow Pines", "Timber", kCD, gRock, 2003, "0:48"),
        R("The Hollow Pines", "Forest Radio", kVinyl, gRock, 2019, "0:42")
            .Tags({tCollector, tAutograph})
            .Cover()
            .Note("синий винил"),
        R("Theo Marsh", "Tin Roof Rain", kVinyl, gBlues, 1979, "0:37")
            .Tags({tRare})
            .Owner(cClub)
            .About("Пластинка клуба, взята на месяц."),
        R("Sofia Brandt", "Violin Letters", kCD, gClassic, 2011, "0:53").Cover(),
        R("Clara Nystrom", "Northern Lights Radio (Original Score)", kCD, gSoundtrack, 2016, "0:47"),
        R("Various Artists", "Late Night Lounge, vol. 1", kCD, gElectronic, 2002, "1:09").Tags({tParty}),
        R("Various Artists", "Late Night Lounge, vol. 2", kCD, gElectronic, 2004, "1:12").Tags({tParty}),
        R("Various Artists", "Jazz on the Terrace, vol. 3", kCD, gJazz, 2007, "1:08")
            .Tags({tParty})
            .Note("первых двух частей нет"),

        // ---- Music, Russian-language ----
        R("Ансамбль «Северный ветер»", "Поморские напевы", kCD, gFolk, 1999, "0:52")
            .Tags({tRare})
            .About("Северные песни в записи ансамбля из Архангельска."),
        R("Ансамбль «Северный ветер»", "Зимняя дорога", kCD, gFolk, 2003, "0:48").Tags({tRainy}).Cover(),
        R("Ансамбль «Северный ветер»", "Концерт в Архангельске", kDVD, gFolk, 2008, "1:35").Tags({tLive}),
        R("Вера Полозова", "Города и вокзалы", kCD, gPop, 2002, "0:43")
            .Tags({tRoad})
            .Cover()
            .About("Песни о поездах, перронах и расставаниях.|Вкладыш с текстами."),
        R("Вера Полозова", "Тёплый дождь", kCD, gPop, 2006, "0:46").Tags({tRainy}),
        R("Вера Полозова", "Лучшее", kCD, gPop, 2010, "1:40").Discs(2).Tags({tRemaster}),
        R("Пыльные окна", "Пыльные окна", kVinyl, gRock, 1988, "0:38")
            .Tags({tRare, tFavourite})
            .Cover(2)
            .Note("первый тираж")
            .About("Первая пластинка группы, больше не переиздавалась.|Конверт потёрт по краям.|"
                   "На обороте — список песен от руки."),
        R("Пыльные окна", "Провода", kCD, gRock, 1992, "0:45"),
        R("Пыльные окна", "Дом на окраине", kCD, gRock, 1995, "0:50").Tags({tFavourite}),
        R("Пыльные окна", "Тридцать лет спустя. Концерт", kCD, gRock, 2018, "1:52")
            .Discs(2)
            .Tags({tLive, tCollector})
            .Owner(cMikhail)
            .About("Диск брата, оставил у меня «на время» в 2019-м."),
        R("Кирилл Ветлугин", "Песни у костра", kTape, gSongwriter, 1987, "0:55")
            .Copy()
            .NoDate()
            .Note("запись с квартирника")
            .About("Любительская запись, слышно, как звенят чашки."),
        R("Кирилл Ветлугин", "Речной вокзал", kCD, gSongwriter, 2001, "0:49").Tags({tFavourite}).Cover(),
        R("Кирилл Ветлугин", "Письма из Калуги", kCD, gSongwriter, 2005, "0:47").Tags({tAutograph}),
        R("Кирилл Ветлугин", "Квартирник у друзей", kHDD, gSongwriter, 2019, "1:25").Tags({tLive}).Copy(),
        R("Камерный оркестр «Ладога»", "Ладожская сюита", kCD, gClassic, 1997, "1:04"),
        R("Камерный оркестр «Ладога»", "Вечерние серенады", kCD, gClassic, 2004, "0:58")
            .Tags({tRainy})
            .Cover(),
        R("Тихий переулок", "Фонари", kCD, gPop, 2000, "0:44").Tags({tRoad}),
        R("Тихий переулок", "Станция «Рассвет»", kCD, gPop, 2004, "0:47").Tags({tParty}).Cover(),
        R("Тихий переулок", "Акустика", kCDR, gPop, 2009, "0:39").Copy(),
        R("Анна Журавлёва", "Джаз на Мойке", kCD, gJazz, 2003, "0:54")
            .Tags({tFavourite})
            .Cover()
            .Lent(cTom, 9)
            .About("Вокальный джаз с трио, запись в клубе на Мойке."),
        R("Анна Журавлёва", "Колыбельные для взрослых", kCD, gJazz, 2008, "0:43").Tags({tRainy}),
        R("Анна Журавлёва", "Старые пластинки", kCD, gJazz, 2014, "0:50").Tags({tRemaster}).Recent(8),
        R("Станция Луговая", "Луговая", kCD, gFolk, 2006, "0:41"),
        R("Станция Луговая", "Переезд", kCD, gFolk, 2010, "0:46").Tags({tRoad}).Cover(),
        R("Электрокотлы", "Пар и провода", kHDD, gElectronic, 2013, "0:51").Copy(),
        R("Электрокотлы", "Котельная № 5", kVinyl, gElectronic, 2016, "0:40")
            .Tags({tParty, tCollector})
            .Cover(),
        R("Квинтет Дмитрия Сорокина", "Невский свинг", kCD, gJazz, 1999, "0:56"),
        R("Квинтет Дмитрия Сорокина", "Белые ночи, синие ноты", kCD, gJazz, 2002, "0:59")
            .Tags({tFavourite, tLive}),
        R("Лёша Кедров", "Дворовые песни", kCD, gSongwriter, 1998, "0:38")
            .Tags({tGift})
            .NoDate()
            .Note("подарок от брата"),
        R("Лёша Кедров", "Кедровые шишки", kCDR, gSongwriter, 2001, "0:44").Copy(),
        R("Ольга Мирская", "Шопен. Ноктюрны", kCD, gClassic, 1996, "1:02").Tags({tRainy}),
        R("Ольга Мирская", "Прелюдии и фуги", kCD, gClassic, 2000, "2:05")
            .Discs(2)
            .Tags({tCollector})
            .Cover(),
        R("Ольга Мирская", "Бетховен. Сонаты", kCD, gClassic, 2008, "1:10"),
        R("Черёмуха", "Московское время", kTape, gRock, 1991, "0:45").Tags({tRare}).Shelf(sDacha).Cover(),
        R("Черёмуха", "Черёмуха в снегу", kCD, gRock, 1994, "0:42").Tags({tRainy}),
        R("Гриша Белов", "Блюз на Лиговке", kCD, gBlues, 2004, "0:46").Cover(),
        R("Гриша Белов", "Трамвайный блюз", kCD, gBlues, 2009, "0:44"),
        R("Марина Озёрская", "Озеро и город", kCD, gSongwriter, 2002, "0:51"),
        R("Марина Озёрская", "Свеча на окне", kCD, gSongwriter, 2007, "0:48").Tags({tRainy}),
        R("Магнитное поле", "Полярное сияние", kCD, gElectronic, 2011, "0:55").Tags({tRainy}).Cover(),
        R("Магнитное поле", "Геомагнитная буря", kCDR, gElectronic, 2013, "0:50").Copy(),
        R("Эстрадный оркестр «Полёт»", "Танцы на веранде", kVinyl, gPop, 1978, "0:36")
            .Tags({tRare})
            .Owner(cClub)
            .Note("пластинка клуба"),
        R("Эстрадный оркестр «Полёт»", "Летний вечер в парке", kVinyl, gPop, 1981, "0:38")
            .NoDate()
            .Note("от бабушки"),
        R("Анатолий Верещак", "Звёздный паром. Музыка из фильма", kCD, gSoundtrack, 2014, "0:52")
            .Tags({tCollector}),
        R("Дуэт «Весна»", "Хороводы", kCD, gFolk, 2005, "0:41").Shelf(sDacha),
        R("Хор «Весёлые нотки»", "Песенки про зверят", kCD, gPop, 2007, "0:35")
            .Tags({tKids})
            .Shelf(sNursery)
            .Cover(),
        R("Разные исполнители", "Песни для дальней дороги", kCDR, gPop, 2005, "1:18")
            .Tags({tRoad})
            .Copy()
            .Shelf(sDacha)
            .Note("сборник для машины"),
        R("Разные исполнители", "Новогодний огонёк", kCD, gPop, 1999, "1:05").Tags({tGift, tParty}).NoDate(),

        // ---- Films: the first name column holds the director ----
        R("Павел Грановский", "Последний паром", kDVD, gDrama, 2004, "1:58")
            .Tags({tFavourite})
            .Cover()
            .About("Драма о паромщике на северной реке.|Приз за режиссуру на кинофестивале."),
        R("Павел Грановский", "Дом у реки", kDVD, gDrama, 2008, "2:06"),
        R("Павел Грановский", "Осенний призыв", kBluRay, gDrama, 2013, "1:51").Tags({tCollector}).Cover(),
        R("Елена Сафронова", "Бабушкин сервиз", kDVD, gComedy, 2006, "1:34").Tags({tParty}),
        R("Елена Сафронова", "Квартира с видом на море", kDVD, gComedy, 2010, "1:42").Cover(),
        R("Елена Сафронова", "Тихий час", kBluRay, gDrama, 2015, "1:47"),
        R("Елена Сафронова", "Новогодний переполох", kDVD, gComedy, 2012, "1:36")
            .Tags({tParty, tGift})
            .NoDate()
            .Recent(5),
        R("Martin Hale", "Orbit of Silence", kDVD, gSciFi, 2003, "2:12")
            .Tags({tSubtitles})
            .Cover()
            .Lent(cIrina, 41)
            .About("Экипаж станции теряет связь с Землёй.|Две звуковые дорожки: английская и русская."),
        R("Martin Hale", "The Long Signal", kBluRay, gSciFi, 2009, "2:24")
            .Tags({tCollector, tSubtitles})
            .Cover(2)
            .Note("стилбук")
            .About("Коллекционное издание в металлической коробке.|"
                   "Второй диск — фильм о съёмках.|Русские субтитры."),
        R("Martin Hale", "Glass Planet", kBluRay, gSciFi, 2014, "2:05").Tags({tSubtitles}),
        R("Claire Dumont", "The Lighthouse Keeper's Daughter", kDVD, gDrama, 2007, "1:49").Tags({tSubtitles}),
        R("Claire Dumont", "Rain over Lyon", kDVD, gDrama, 2011, "1:38")
            .Tags({tSubtitles, tRainy})
            .Cover()
            .Owner(cKate)
            .About("Диск Кейт, вернуть до отпуска."),
        R("Игорь Рябинин", "Шесть соток счастья", kDVD, gComedy, 2005, "1:29").Tags({tParty}).Cover(),
        R("Игорь Рябинин", "Операция «Дача»", kVHS, gComedy, 1996, "1:27")
            .Copy()
            .NoDate()
            .Note("записано с телевизора")
            .About("В конце записи — кусок прогноза погоды."),
        R("Игорь Рябинин", "Командировка в Урюпинск", kDVD, gComedy, 2009, "1:33"),
        R("Sam Okafor", "Cold Harbour", kDVD, gCrime, 2006, "1:56").Tags({tSubtitles}).Cover(),
        R("Sam Okafor", "The Ninth Witness", kBluRay, gCrime, 2012, "2:01").Tags({tSubtitles}),
        R("Sam Okafor", "Quiet Street, Loud Night", kDVD, gCrime, 2015, "1:44"),
        R("Нина Корф", "Ёжик и северное сияние", kDVD, gAnimation, 2008, "1:12")
            .Tags({tKids})
            .Cover()
            .Lent(cIrina, 64)
            .About("Рисованный мультфильм для самых маленьких.|Ирина взяла для племянницы."),
        R("Нина Корф", "Сказки старого маяка", kDVD, gAnimation, 2011, "2:40").Discs(2).Tags({tKids}),
        R("Нина Корф", "Кот по имени Вторник", kBluRay, gAnimation, 2016, "1:24")
            .Tags({tKids, tFavourite})
            .Cover(),
        R("Kenji Arata", "The Paper Lantern Festival", kBluRay, gAnimation, 2013, "1:46")
            .Tags({tSubtitles, tKids})
            .Cover(),
        R("Kenji Arata", "Wind over the Rice Fields", kDVD, gAnimation, 2009, "1:38").Tags({tSubtitles}),
        R("Kenji Arata", "Moon Rabbit Express", kBluRay, gAnimation, 2018, "1:41")
            .Tags({tKids, tSubtitles})
            .Recent(12),
        R("Виктор Лесков", "Дело о синем конверте", kDVD, gCrime, 2007, "1:52"),
        R("Виктор Лесков", "Следствие ведёт Ковалёва. Сезон 1", kDVD, gCrime, 2012, "6:40")
            .Discs(4)
            .Tags({tCollector})
            .Owner(cMikhail)
            .About("Двенадцать серий на четырёх дисках."),
        R("Виктор Лесков", "Тень на набережной", kDVD, gCrime, 2014, "1:48").Cover(),
        R("Rosa Alvarez", "Salt Roads", kDVD, gDocumentary, 2010, "1:21").Tags({tSubtitles}).Cover(),
        R("Rosa Alvarez", "The Last Glaciers", kBluRay, gDocumentary, 2017, "1:34")
            .Tags({tSubtitles, tCollector}),
        R("Olaf Brekke", "Fjord Winter", kBluRay, gDocumentary, 2015, "1:28").Tags({tRainy}).Cover(),
        R("Алексей Туманов", "Звёздный паром. Часть 1: Отплытие", kDVD, gSciFi, 2012, "2:08")
            .Tags({tCollector})
            .Cover()
            .Lent(cOlga, 23)
            .Note("трилогия в одной коробке")
            .About("Космическая сага в трёх фильмах.|Все три диска отданы Ольге вместе."),
        R("Алексей Туманов", "Звёздный паром. Часть 2: Туманность", kDVD, gSciFi, 2014, "2:15")
            .Discs(2)
            .Tags({tCollector})
            .Set()
            .Lent(cOlga, 23),
        R("Алексей Туманов", "Звёздный паром. Часть 3: Возвращение", kDVD, gSciFi, 2016, "2:21")
            .Discs(3)
            .Tags({tCollector})
            .Set()
            .Lent(cOlga, 23),
        R("Борис Ладыгин", "Весёлый круиз", kVHS, gComedy, 1985, "1:31")
            .Copy()
            .Tags({tRare})
            .Note("из видеопроката"),
        R("Борис Ладыгин", "Лето на Оке", kVHS, gComedy, 1979, "1:22").Copy().NoDate(),
        R("George Whitaker", "Broadway After Midnight", kDVD, gMusical, 1999, "2:10")
            .Tags({tSubtitles})
            .Cover(),
        R("George Whitaker", "Singing in the Subway", kDVD, gMusical, 2004, "1:55")
            .Tags({tParty, tSubtitles}),
        R("Дарья Осипова", "Письмо на Сахалин", kDVD, gDrama, 2012, "1:46"),
        R("Дарья Осипова", "Сёстры Громовы", kBluRay, gDrama, 2018, "2:03").Tags({tFavourite}).Cover(),
        R("Глеб Северин", "Байкал. Год подо льдом", kBluRay, gDocumentary, 2019, "1:32")
            .Tags({tCollector})
            .Cover()
            .About("Год съёмок на Байкале, от ледостава до весны."),
        R("Глеб Северин", "Реки Русского Севера", kDVD, gDocumentary, 2011, "2:30").Discs(2),
        R("Luc Moreau", "The Inspector's Umbrella", kDVD, gCrime, 2001, "1:39").Tags({tSubtitles, tParty}),
        R("Hannah Ross", "Small Town Radio", kDVD, gDrama, 2008, "1:41")
            .Tags({tSubtitles})
            .Owner(cKate)
            .Lent(cAndrey, 12)
            .About("Диск Кейт; с её разрешения отдан Андрею."),
    };
}

// ---- Deterministic helpers ----------------------------------------------------------------------------

uint32_t Hash(const std::string& text) {
    // Palettes, motif positions, patterns and purchase dates are all drawn from this value, so
    // another hash would change nearly the whole committed output. std::hash would not do, because
    // its results may differ between libraries.
    uint32_t h = 2166136261u; // FNV-1a: the same on every platform
    // Bytes are taken as unsigned char because Cyrillic text has bytes above 127, which a signed
    // char would extend into the upper bits. The multiplication wraps modulo 2 to the 32nd, which
    // is defined for unsigned values.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

std::string Num(int64_t v) {
    return std::to_string(v);
}

// Makes the value of a multiple-choice column: {3, 4} gives "3;4". An empty list gives an empty
// string, so an item without tags has an empty column.
std::string Joined(const std::vector<int>& numbers) {
    std::string s;
    for (int n : numbers) {
        if (!s.empty()) s += ';';
        s += Num(n);
    }
    return s;
}

// Answers only for items whose shelf is still sByRule. The carrier decides first; just the video
// discs and the ordinary CDs need a second look.
int DefaultShelf(const TItem& it) {
    switch (it.carrier) {
    case kVinyl:
        return sVinylBox;
    case kTape:
    case kVHS:
        return sLoft;
    // Files on a hard disk stand on no shelf, so their column stays empty.
    case kHDD:
        return sNone;
    case kDVD:
    case kBluRay:
        // Both conditions are needed for the nursery: a film genre and the tKids tag. A concert on
        // DVD goes to the TV stand whatever its tags are.
        return IsFilmGenre(it.genre) && std::find(it.tags.begin(), it.tags.end(), tKids) != it.tags.end()
                   ? sNursery
                   : sTvStand;
    default:
        // Separates Latin from Cyrillic artists by the first byte: letters of ASCII lie below
        // 0x80, while a Cyrillic letter in UTF-8 starts with 0xD0 or above. Without the cast a
        // signed char would be negative there and every artist would land on shelf A.
        return static_cast<unsigned char>(it.artist[0]) < 0x80 ? sShelfA : sShelfB;
    }
}

// ---- Covers ------------------------------------------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;

// The background runs from top to bottom; accent is the contrasting colour for labels, discs and
// outlines.
struct TPalette {
    QColor top, bottom, accent;
};
// A cover takes the entry at its hash modulo the table's size. Adding or removing a palette
// therefore recolours most covers, while editing one entry touches only the covers that use it.
const TPalette kPalettes[] = {
    {QColor(255, 183, 94), QColor(214, 66, 90), QColor(255, 240, 200)},  // sunset
    {QColor(72, 198, 239), QColor(31, 64, 153), QColor(230, 248, 255)},  // sea
    {QColor(143, 211, 127), QColor(30, 110, 90), QColor(240, 255, 220)}, // meadow
    {QColor(196, 139, 232), QColor(74, 40, 140), QColor(255, 226, 250)}, // violet
    {QColor(250, 220, 120), QColor(196, 110, 30), QColor(90, 40, 10)},   // amber
    {QColor(120, 130, 160), QColor(30, 34, 52), QColor(255, 200, 90)},   // night
    {QColor(255, 140, 140), QColor(120, 30, 60), QColor(255, 235, 220)}, // cherry
    {QColor(150, 230, 220), QColor(40, 120, 150), QColor(20, 50, 60)},   // mint
    {QColor(238, 226, 200), QColor(168, 138, 100), QColor(70, 50, 30)},  // paper
    {QColor(255, 120, 60), QColor(60, 20, 80), QColor(255, 220, 120)},   // neon
};

enum class TMotif { Disc, Record, Cassette, Reel };

// The genre is asked before the carrier, so a film shows a reel whether it is on VHS, DVD or
// Blu-ray. A rock concert on DVD has a music genre and gets a disc, as do files on the hard disk.
TMotif MotifOf(const TItem& it) {
    if (IsFilmGenre(it.genre)) return TMotif::Reel;
    if (it.carrier == kVinyl) return TMotif::Record;
    if (it.carrier == kTape) return TMotif::Cassette;
    return TMotif::Disc;
}

// Perceived brightness from 0 (black) to 1 (white), with green weighing the most. FrontCover and
// BackCover use it to pick a readable text colour.
double Luma(const QColor& c) {
    return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
}

// Draws text wrapped into rect, shrinking the font from maxPx until it fits.
void FitText(QPainter& p, const QRectF& rect, const QString& text, int maxPx, int minPx, bool bold, int flags,
             const QColor& colour, bool shadow, bool serif) {
    // Sizes are tried downwards one pixel at a time and the first that fits is kept, so short
    // titles come out large. Qt substitutes another font when DejaVu is not installed, which
    // changes the measurements and thus the pictures.
    QFont font(serif ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans"));
    font.setBold(bold);
    QRectF need;
    int px = maxPx;
    for (; px >= minPx; --px) {
        font.setPixelSize(px);
        // The text is laid out for the width of rect, but the returned box may be larger. The
        // height shows too many lines, and the width shows a single word that is too long to wrap,
        // so both have to be tested.
        need = QFontMetricsF(font).boundingRect(rect, flags | Qt::TextWordWrap, text);
        if (need.height() <= rect.height() && need.width() <= rect.width()) break;
    }
    // When no size fits, the loop leaves px one below minPx. The text is then drawn at minPx
    // although it is larger than the rectangle.
    if (px < minPx) font.setPixelSize(minPx);
    p.setFont(font);
    // The shadow is the same text one pixel lower and to the right, drawn first so that the real
    // text covers it.
    if (shadow) {
        p.setPen(QColor(0, 0, 0, 110));
        p.drawText(rect.translated(1, 1), flags | Qt::TextWordWrap, text);
    }
    p.setPen(colour);
    p.drawText(rect, flags | Qt::TextWordWrap, text);
}

void DrawBackground(QPainter& p, const QRectF& r, const TPalette& pal, uint32_t h) {
    // Corner to corner, so both colours of the palette show on a square cover.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, pal.top);
    g.setColorAt(1, pal.bottom);
    p.fillRect(r, g);
    // A quiet pattern, one of three, so covers of one palette still differ.
    p.save();
    p.setPen(Qt::NoPen);
    // FrontCover passes its hash shifted by 8 bits, so the pattern is taken from a different
    // number than the palette index, and covers in one palette can get different patterns.
    switch (h % 3) {
    case 0: // soft circles
        for (int i = 0; i < 7; ++i) {
            // Each circle reads the hash from a position four bits further on. With k = 1234, x is
            // 45658 % 200 = 58, y is 65402 % 200 = 2 and the radius is 14 + 34 = 48. The last
            // shift is 24, below the 32 at which shifting would be undefined.
            const uint32_t k = h >> (i * 4);
            const double x = (k * 37 % 200), y = (k * 53 % 200), rad = 14 + (k % 40);
            QRadialGradient rg(QPointF(x, y), rad);
            rg.setColorAt(0, QColor(255, 255, 255, 70));
            rg.setColorAt(1, QColor(255, 255, 255, 0));
            p.setBrush(rg);
            p.drawEllipse(QPointF(x, y), rad, rad);
        }
        break;
    case 1: { // rays from a corner
        const QPointF c(r.width() * 0.85, r.height() * 0.15);
        for (int i = 0; i < 12; ++i) {
            QPainterPath ray;
            // Twelve rays start 30 degrees apart and are 12 degrees wide, leaving gaps of 18 and
            // closing the full circle. Their length of 320 exceeds the roughly 240 pixels from the
            // centre (170, 30) to the farthest corner.
            const double a0 = (i * 30.0) * kPi / 180.0, a1 = a0 + 12.0 * kPi / 180.0;
            ray.moveTo(c);
            ray.lineTo(c + QPointF(std::cos(a0), std::sin(a0)) * 320);
            ray.lineTo(c + QPointF(std::cos(a1), std::sin(a1)) * 320);
            ray.closeSubpath();
            p.setBrush(QColor(255, 255, 255, 22));
            p.drawPath(ray);
        }
        break;
    }
    default: // diagonal stripes
        p.setPen(QPen(QColor(255, 255, 255, 28), 9));
        // Each stripe rises 200 pixels over 200 pixels of width. Starting at -200 matters, because
        // the stripe that begins there ends at the top left corner; starting at 0 would leave the
        // upper left half bare.
        for (int x = -200; x < 400; x += 28) p.drawLine(QPointF(x, 200), QPointF(x + 200, 0));
        break;
    }
    p.restore();
}

// The shiny side of a disc, built from the outside in: shadow, reflecting surface, clear hub and
// hole. Each step paints over the one before, so the order cannot be changed.
void DrawDisc(QPainter& p, const QPointF& c, double radius, uint32_t h) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(c + QPointF(3, 4), radius, radius);
    // The start angle comes from the hash, so the reflections lie differently on each cover. The
    // stops at 0 and 1 have the same colour; otherwise a hard line would show where the circle
    // closes.
    QConicalGradient sheen(c, double(h % 360));
    sheen.setColorAt(0.00, QColor(235, 238, 245));
    sheen.setColorAt(0.15, QColor(190, 230, 255));
    sheen.setColorAt(0.30, QColor(250, 250, 252));
    sheen.setColorAt(0.45, QColor(255, 220, 240));
    sheen.setColorAt(0.60, QColor(205, 210, 222));
    sheen.setColorAt(0.75, QColor(220, 255, 225));
    sheen.setColorAt(0.90, QColor(245, 246, 250));
    sheen.setColorAt(1.00, QColor(235, 238, 245));
    p.setBrush(sheen);
    p.setPen(QPen(QColor(150, 155, 170), 1));
    p.drawEllipse(c, radius, radius);
    p.setBrush(QColor(255, 255, 255, 120));
    p.setPen(QPen(QColor(160, 165, 180), 1));
    p.drawEllipse(c, radius * 0.34, radius * 0.34);
    p.setBrush(QColor(60, 60, 70, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, radius * 0.12, radius * 0.12);
    p.restore();
}

// Draws shadow, vinyl, grooves, reflections, label and spindle hole in that order. The label takes
// the palette's accent and bottom colours, which links the record to its background.
void DrawRecord(QPainter& p, const QPointF& c, double radius, const TPalette& pal) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(c + QPointF(3, 4), radius, radius);
    QRadialGradient vinyl(c, radius);
    vinyl.setColorAt(0, QColor(40, 40, 44));
    vinyl.setColorAt(1, QColor(14, 14, 16));
    p.setBrush(vinyl);
    p.drawEllipse(c, radius, radius);
    p.setBrush(Qt::NoBrush);
    // Grooves begin outside the label, at 0.42 of the radius, and stop two pixels before the rim.
    // For a radius of 64 that is from 26.88 in steps of 3.2 up to 58.88, eleven rings. The four
    // inside 0.6 of the radius are fainter.
    for (double rr = radius * 0.42; rr < radius - 2; rr += 3.2) {
        p.setPen(QPen(QColor(255, 255, 255, rr < radius * 0.6 ? 16 : 24), 1));
        p.drawEllipse(c, rr, rr);
    }
    // Light caught by the grooves.
    QConicalGradient glint(c, 45);
    // Two narrow highlights peak at 0.06 and 0.56, half a turn apart, as light falls across a real
    // record. Everywhere else the gradient is transparent, including both ends, so the grooves
    // below stay visible and no seam appears.
    glint.setColorAt(0.00, QColor(255, 255, 255, 0));
    glint.setColorAt(0.06, QColor(255, 255, 255, 60));
    glint.setColorAt(0.12, QColor(255, 255, 255, 0));
    glint.setColorAt(0.50, QColor(255, 255, 255, 0));
    glint.setColorAt(0.56, QColor(255, 255, 255, 50));
    glint.setColorAt(0.62, QColor(255, 255, 255, 0));
    glint.setColorAt(1.00, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glint);
    p.drawEllipse(c, radius - 2, radius - 2);
    p.setBrush(pal.accent);
    p.drawEllipse(c, radius * 0.33, radius * 0.33);
    p.setBrush(pal.bottom);
    p.drawEllipse(c, radius * 0.24, radius * 0.24);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(c, 3, 3);
    p.restore();
}

// Positions are derived from body, while the window, hubs and margins have fixed sizes in pixels.
// A much smaller body would not hold them.
void DrawCassette(QPainter& p, const QRectF& body, const TPalette& pal) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(body.translated(3, 4), 8, 8);
    p.setBrush(QColor(40, 42, 48));
    p.drawRoundedRect(body, 8, 8);
    // The label leaves the lower 36 percent of the body free for the foot. For the body at (28,
    // 78), 144 by 90, it spans 38 to 162 across and 86 to 135.6 down.
    const QRectF label = body.adjusted(10, 8, -10, -body.height() * 0.36);
    p.setBrush(pal.accent);
    p.drawRoundedRect(label, 4, 4);
    p.setBrush(pal.top);
    p.drawRect(QRectF(label.left(), label.top() + 6, label.width(), 5));
    // Centred across the label but starting only 4 pixels above its middle, so the coloured stripe
    // near the top stays clear. With the body FrontCover passes, the window reaches from 106.8 to
    // 128.8, still inside the label.
    const QRectF window(label.center().x() - 36, label.center().y() - 4, 72, 22);
    p.setBrush(QColor(30, 30, 34));
    p.drawRoundedRect(window, 10, 10);
    // The two hubs sit 22 pixels either side of the window's middle, each a light ring with a dark
    // centre.
    for (double dx : {-22.0, 22.0}) {
        const QPointF hub(window.center().x() + dx, window.center().y());
        p.setBrush(QColor(230, 230, 235));
        p.drawEllipse(hub, 8, 8);
        p.setBrush(QColor(40, 40, 44));
        p.drawEllipse(hub, 4, 4);
    }
    p.setBrush(QColor(70, 72, 80));
    QPolygonF foot;
    // A trapezium standing on the bottom edge, 84 pixels wide below and 64 above for a body of
    // 144. It is painted last, over the body.
    foot << QPointF(body.left() + 30, body.bottom()) << QPointF(body.left() + 40, body.bottom() - 16)
         << QPointF(body.right() - 40, body.bottom() - 16) << QPointF(body.right() - 30, body.bottom());
    p.drawPolygon(foot);
    p.restore();
}

void DrawReel(QPainter& p, const QPointF& c, double radius, const TPalette& pal) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawEllipse(c + QPointF(3, 4), radius, radius);
    QRadialGradient metal(c - QPointF(radius * 0.3, radius * 0.3), radius * 1.4);
    metal.setColorAt(0, QColor(235, 236, 240));
    metal.setColorAt(1, QColor(120, 124, 134));
    // The large circle and the holes share one path, so a single fill with the metal gradient cuts
    // the holes out. What was painted earlier, including the reel's shadow, shows through them.
    QPainterPath reel;
    reel.addEllipse(c, radius, radius);
    for (int i = 0; i < 6; ++i) {
        // Six holes 60 degrees apart at 0.58 of the radius. Neighbouring centres are therefore
        // also 0.58 apart, more than the 0.44 of two hole radii, so the holes do not touch.
        const double a = (i * 60.0 + 30.0) * kPi / 180.0;
        reel.addEllipse(c + QPointF(std::cos(a), std::sin(a)) * radius * 0.58, radius * 0.22, radius * 0.22);
    }
    reel.addEllipse(c, radius * 0.1, radius * 0.1);
    // With odd-even filling, an area inside two circles is left empty, which is what makes the
    // holes. If two holes overlapped, their common part would be inside three circles and would be
    // filled again.
    reel.setFillRule(Qt::OddEvenFill);
    p.setBrush(metal);
    p.drawPath(reel);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(pal.accent, 2));
    p.drawEllipse(c, radius * 0.2, radius * 0.2);
    p.restore();
}

// Spans the full 200 pixels of the cover. The height must be above 22, because the frames leave 11
// pixels free above and below for the perforation; the 42 used by FrontCover gives frames 20 high.
void DrawFilmStrip(QPainter& p, double y, double height, const TPalette& pal) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 24, 230));
    p.drawRect(QRectF(0, y, 200, height));
    p.setBrush(QColor(245, 240, 225));
    // Perforations run along both edges every 14 pixels, from x = 4 to 186, fourteen in each row.
    for (double x = 4; x < 200; x += 14) {
        p.drawRoundedRect(QRectF(x, y + 3, 7, 5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(x, y + height - 8, 7, 5), 1.5, 1.5);
    }
    // Frames, lit in the palette's colours.
    for (double x = 6; x < 200; x += 48) {
        QLinearGradient g(QPointF(x, y), QPointF(x + 40, y + height));
        g.setColorAt(0, pal.top.lighter(120));
        g.setColorAt(1, pal.bottom);
        p.setBrush(g);
        p.drawRect(QRectF(x, y + 11, 40, height - 22));
    }
    p.restore();
}

void Vignette(QPainter& p) {
    // Darkens the corners: nothing happens within 0.55 * 150 = 82.5 pixels of the centre, then
    // black grows stronger outwards. It lies over everything painted so far, so FrontCover calls
    // it last.
    QRadialGradient v(QPointF(100, 90), 150);
    v.setColorAt(0.55, QColor(0, 0, 0, 0));
    v.setColorAt(1.0, QColor(0, 0, 0, 90));
    p.fillRect(QRectF(0, 0, 200, 200), v);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(Qt::NoBrush);
    // The half pixel puts the one-pixel line on the centres of the outermost pixels. On whole
    // coordinates antialiasing would spread it over two rows, one of them outside the picture.
    p.drawRect(QRectF(0.5, 0.5, 199, 199));
}

bool SerifGenre(int genre) {
    // Applies to the title on the front only; the artist line and the back are always set in the
    // sans-serif font.
    return genre == gClassic || genre == gJazz || genre == gSongwriter || genre == gDrama ||
           genre == gDocumentary;
}

// Layered hills behind the motif, for the quieter genres.
void DrawHills(QPainter& p, const TPalette& pal, uint32_t h) {
    p.save();
    p.setPen(Qt::NoPen);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hill;
        // The ridges lie at 120, 138 and 156, so later layers are lower and stand in front. The
        // two waves add up to at most 20 pixels, which keeps every ridge below y = 100.
        const double base = 120 + layer * 18;
        // Different bits of the hash move each layer sideways. The phase runs from 0 to 99 / 16 =
        // 6.19, just short of a full wave, so nearly every position along the curve can occur.
        const double phase = double((h >> (layer * 5)) % 100) / 16.0;
        hill.moveTo(0, 200);
        for (int x = 0; x <= 200; x += 5)
            hill.lineTo(x, base - 14 * std::sin(x / (34.0 - layer * 6) + phase) -
                               6 * std::sin(x / 13.0 + phase * 2));
        hill.lineTo(200, 200);
        hill.closeSubpath();
        // Nearer layers are darker and more opaque, with alpha 150, 180 and 210, which gives depth
        // while the background still shows through.
        QColor c = pal.bottom.darker(110 + layer * 25);
        c.setAlpha(150 + layer * 30);
        p.setBrush(c);
        p.drawPath(hill);
    }
    p.restore();
}

// The printed face of a disc: a coloured label with rings, instead of the shiny side.
void DrawPrintedDisc(QPainter& p, const QPointF& c, double radius, const TPalette& pal, uint32_t h) {
    // Uses the same shadow and nearly the same hub as DrawDisc, so both kinds look like the same
    // object on neighbouring covers.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(c + QPointF(3, 4), radius, radius);
    QRadialGradient face(c - QPointF(radius * 0.4, radius * 0.4), radius * 1.6);
    face.setColorAt(0, pal.accent);
    face.setColorAt(1, pal.accent.darker(135));
    p.setBrush(face);
    p.setPen(QPen(QColor(200, 204, 214), 2));
    p.drawEllipse(c, radius, radius);
    p.setPen(Qt::NoPen);
    // Printed rings: arcs of the palette's colours around the hub.
    const int rings = 3 + int(h % 2);
    // The rings lie at 0.84, 0.71, 0.58 and, when there is a fourth, 0.45 of the radius. Each is
    // 0.09 wide, which leaves gaps of 0.04, and even the innermost ends outside the hub at 0.3.
    for (int i = 0; i < rings; ++i) {
        const double rr = radius * (0.84 - i * 0.13);
        const double width = radius * 0.09;
        QPen pen(i % 2 ? pal.top : pal.bottom, width, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The span is 150 to 319 degrees, so a ring always stays open. QPainter counts arcs in
        // sixteenths of a degree, hence the factor 16 for both angles.
        const int from = int((h >> (i * 3)) % 360), span = 150 + int((h >> (i * 2 + 5)) % 170);
        p.drawArc(QRectF(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr), from * 16, span * 16);
    }
    p.setBrush(QColor(235, 238, 245));
    p.setPen(QPen(QColor(170, 175, 188), 1));
    p.drawEllipse(c, radius * 0.3, radius * 0.3);
    p.setBrush(QColor(60, 60, 70, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, radius * 0.11, radius * 0.11);
    p.restore();
}

QImage FrontCover(const TItem& it) {
    // Everything variable in the picture is taken from this one number, so the same artist and
    // title give the same design on each run. The line break keeps the two texts apart: without it
    // "ab" + "c" and "a" + "bc" would hash alike.
    const uint32_t h = Hash(it.artist + "\n" + it.title);
    const TPalette& pal = kPalettes[h % std::size(kPalettes)];
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawBackground(p, QRectF(0, 0, 200, 200), pal, h >> 8);

    // "№ 5" must not break at its blank.
    const QString title =
        QString::fromStdString(it.title).replace(QStringLiteral("№ "), QStringLiteral("№\u00A0"));
    const QString artist = QString::fromStdString(it.artist);
    // Dark ink needs both ends of the gradient to be light, because the text lies at the top and
    // along the bottom. Of the present palettes only the paper one qualifies, with 0.89 and 0.56;
    // amber has a light top but misses with 0.496 at the bottom.
    const bool lightBack = Luma(pal.top) > 0.72 && Luma(pal.bottom) > 0.5;
    const QColor ink = lightBack ? QColor(40, 30, 20) : QColor(255, 255, 255);
    const bool left = (h >> 17) & 1; // the motif on the left or the right
    const double cx = left ? 76 : 124;

    const TMotif motif = MotifOf(it);
    // Painted before the motif, so that the disc, record or reel stands in front of the hills.
    if (it.genre == gFolk || it.genre == gAmbient || it.genre == gClassic || it.genre == gSongwriter ||
        it.genre == gDocumentary)
        DrawHills(p, pal, h >> 3);
    if (it.genre == gSciFi) { // a sky of stars
        p.setPen(Qt::NoPen);
        // A small generator seeded with the item's hash replaces a random source, so the stars are
        // the same on each run. They stay in the upper 130 pixels and vary in size from 0.6 to 1.6
        // and in alpha from 120 to 239.
        uint32_t r = h | 1u;
        for (int i = 0; i < 40; ++i) {
            r = r * 1103515245u + 12345u;
            const double x = double((r >> 8) % 200), y = double((r >> 18) % 130),
                         size = 0.6 + double(r % 3) * 0.5;
            p.setBrush(QColor(255, 255, 255, 120 + int(r % 120)));
            p.drawEllipse(QPointF(x, y), size, size);
        }
    }
    switch (motif) {
    case TMotif::Record:
        // The radius is 64 to 69. At x = 84 the record begins at least 15 pixels from the left
        // edge, and at 120 it ends at least 11 pixels before the right one.
        DrawRecord(p, QPointF(left ? 84 : 120, 122), 64 + double((h >> 9) % 6), pal);
        break;
    case TMotif::Cassette:
        DrawCassette(p, QRectF(28, 78, 144, 90), pal);
        break;
    case TMotif::Reel:
        // The strip comes first, because the reel is meant to lie over it. It ends at y = 168,
        // just above the band with the director's name at 174.
        DrawFilmStrip(p, 126, 42, pal);
        DrawReel(p, QPointF(left ? 62 : 138, 100), 40 + double((h >> 11) % 6), pal);
        break;
    case TMotif::Disc: {
        const double radius = 52 + double((h >> 13) % 10);
        // About one disc in three shows its printed face. The radius of 52 to 61 around y = 124
        // can reach below 174, where the translucent band is painted over it afterwards.
        if ((h >> 19) % 3 == 0)
            DrawPrintedDisc(p, QPointF(cx, 124), radius, pal, h >> 4);
        else
            DrawDisc(p, QPointF(cx, 124), radius, h);
        break;
    }
    }

    // Title at the top, artist or director along the bottom.
    FitText(p, QRectF(12, 10, 176, 64), title, 22, 11, true, Qt::AlignLeft | Qt::AlignTop, ink, !lightBack,
            SerifGenre(it.genre));
    // The band makes the name readable on whatever the motif left there: a light veil for dark
    // ink, a dark one for white ink. The name has 22 pixels of height, and its font shrinks from
    // 13 to 8 for long ones.
    const QRectF band(0, 174, 200, 26);
    p.fillRect(band, lightBack ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 100));
    FitText(p, band.adjusted(10, 2, -10, -2), artist, 13, 8, false, Qt::AlignLeft | Qt::AlignVCenter,
            lightBack ? QColor(40, 30, 20) : QColor(255, 255, 255), false, false);
    // Comes after the texts, so the frame and the darker corners lie over the finished picture.
    Vignette(p);
    return img;
}

// The back of a set: the title again, a list of tracks or scenes as lines, and a bar code.
QImage BackCover(const TItem& it) {
    // Feeds the lines, track lengths and bar code. It leaves out the artist, so it is not the
    // number that shaped the front.
    const uint32_t h = Hash(it.title + "\nback");
    // The palette has to match the front, so the front's hash is computed again here. The
    // expression must stay the same as in FrontCover, or the two sides of one item would differ in
    // colour.
    const TPalette& pal = kPalettes[Hash(it.artist + "\n" + it.title) % std::size(kPalettes)];
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(QPointF(0, 0), QPointF(0, 200));
    g.setColorAt(0, pal.bottom.darker(130));
    g.setColorAt(1, pal.bottom.darker(220));
    p.fillRect(QRectF(0, 0, 200, 200), g);
    // The background is always dark here, so the title takes the accent only if that is light.
    // Palettes with a dark accent, such as amber, mint and paper, use a lightened top colour.
    FitText(p, QRectF(12, 8, 176, 30), QString::fromStdString(it.title), 13, 8, true,
            Qt::AlignLeft | Qt::AlignTop, Luma(pal.accent) > 0.5 ? pal.accent : pal.top.lighter(130), false,
            false);

    // FitText leaves its own font set on the painter, so the small font for the remaining texts
    // has to be set after it.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    p.setFont(font);
    if (IsFilmGenre(it.genre)) {
        // Three stills and a paragraph of "text".
        for (int i = 0; i < 3; ++i) {
            const QRectF still(12 + i * 60, 44, 54, 38);
            QLinearGradient sky(still.topLeft(), still.bottomLeft());
            sky.setColorAt(0, pal.top.lighter(110 + i * 10));
            sky.setColorAt(0.6, pal.bottom);
            // Placing two stops at 0.6 and 0.61 turns the gradient into a sharp edge, which reads
            // as a horizon in each still.
            sky.setColorAt(0.61, pal.bottom.darker(160));
            sky.setColorAt(1, pal.bottom.darker(220));
            p.fillRect(still, sky);
            p.setPen(QPen(QColor(255, 255, 255, 120), 1));
            p.drawRect(still);
        }
        p.setPen(Qt::NoPen);
        for (int line = 0; line < 6; ++line) {
            // Full lines are 160 to 175 pixels long; the sixth has 70 to 119, like the last line
            // of a paragraph.
            const double w = line == 5 ? 70 + (h >> line) % 50 : 160 + (h >> (line * 3)) % 16;
            p.setBrush(QColor(255, 255, 255, 70));
            p.drawRoundedRect(QRectF(12, 94 + line * 10, w, 4), 2, 2);
        }
        p.setPen(pal.accent);
        p.drawText(QRectF(12, 158, 40, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("16+"));
    } else {
        // Assumes five minutes a track, limited to what the space can show. An album of 41 minutes
        // gets 8 lines, one of 97 minutes would have 19 and gets 10, and a 26-minute one would
        // still have 6.
        const int tracks = std::clamp(it.minutes / 5, 6, 10);
        for (int n = 1; n <= tracks; ++n) {
            const double y = 40 + (n - 1) * 12.5;
            // Between 180 and 419 seconds, printed as 3:00 to 6:59. The sum of the lengths is not
            // matched to the item's duration.
            const int len = 3 * 60 + int((h >> n) % 240);
            p.setPen(QColor(255, 255, 255, 200));
            p.drawText(QRectF(12, y, 18, 12), Qt::AlignRight | Qt::AlignVCenter, QString::number(n));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 80));
            p.drawRoundedRect(QRectF(36, y + 4, 60 + (h >> (n * 2)) % 70, 4), 2, 2);
            p.setPen(QColor(255, 255, 255, 200));
            // The seconds are padded to two digits: a length of 185 shows as 3:05, not 3:5.
            p.drawText(QRectF(150, y, 38, 12), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("%1:%2").arg(len / 60).arg(len % 60, 2, 10, QLatin1Char('0')));
        }
    }
    // Bar code.
    const QRectF code(128, 162, 60, 28);
    p.fillRect(code, Qt::white);
    double x = code.left() + 4;
    // The stripes are decoration and encode nothing; the hash only makes them differ from item to
    // item and repeat on each run.
    uint32_t bits = h | 1u;
    // Stops 6 pixels before the edge. A bar that starts just before that is at most 2 wide, so a
    // white margin remains on the right as on the left.
    while (x < code.right() - 6) {
        bits = bits * 1103515245u + 12345u;
        const double bar = 1 + double((bits >> 16) & 1), gap = 1 + double((bits >> 17) % 3 == 0);
        p.fillRect(QRectF(x, code.top() + 3, bar, code.height() - 6), Qt::black);
        x += bar + gap;
    }
    return img;
}

// Returns false when the file cannot be written. WriteDemo collects that in its result and carries
// on with the next picture.
bool SavePng(const QImage& img, const QString& path) {
    return img.save(path, "PNG", 0); // 0: the smallest file
}

// ---- The base ----------------------------------------------------------------------------------------

constexpr int kCols = 12;
// This table, the names, widths, positions and visibility below, and the values array in WriteDemo
// all describe column i at index i. A column can only be added or moved in all of them together.
// The numbers added to ctSingleBase and ctMultiBase are those of the dictionaries: 1 genres, 2
// tags, 3 shelves.
const int32_t kColumnCodes[kCols] = {ctName1,         ctName2,          ctCarrier, ctSingleBase + 1,
                                     ctMultiBase + 2, ctSingleBase + 3, ctDigits,  ctTime,
                                     ctDate,          ctBool,           ctText,    ctDigits};
const char* const kColumnNames[kCols] = {
    "Исполнитель / режиссёр", "Название", "Носитель", "Жанр",    "Метки", "Полка", "Год",
    "Длительность",           "Куплено",  "Оригинал", "Заметки", "№"};
// Widths in proportion to what each column shows: fitted into the designed window, the short values
// (numbers, years, dates, media) show whole and the long texts end in "…".
const int kColumnWidths[kCols] = {82, 96, 76, 55, 50, 90, 42, 42, 86, 38, 44, 32};
// Display positions: the number first, the shelf switched off (it shows in the record editor).
const int kColumnOrder[kCols] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1};
const bool kColumnShown[kCols] = {true, true, true, true, true, false, true, true, true, true, true, true};
// Must point at the column that WriteDemo fills with autoNumber, the twelfth entry, at array index
// 11. The position on screen is a separate matter: there it comes first.
constexpr int kNumberColumn = 12; // 1-based: "№"

// What main reports at the end. ok starts as true and is only ever cleared, so one failed write is
// enough to fail the run.
struct TResult {
    int records = 0;
    // Higher than records by 2, because two numbers are skipped on the way.
    int lastId = 0;
    int pictures = 0;
    bool ok = true;
};

void WriteDictionary(TIniFile& ini, int d, const char* name, const char* const* entries, int count) {
    // Entries are numbered from 1 by their place in the array, and count is stored as the last
    // number used. For the genres that gives a last number of 18 but 17 names, with key 17 absent.
    const std::string s = DictSection(d);
    ini.WriteString(s, BaseKey::DictName, name);
    ini.WriteInteger(s, BaseKey::DictLast, count);
    for (int n = 1; n <= count; ++n)
        if (*entries[n - 1]) ini.WriteString(s, Num(n), entries[n - 1]);
}

// Works in three stages: the order and entry day of each item, then the structure of the base with
// its dictionaries and contacts, then the records and their pictures in entry order. The caller
// must have created the covers folder. The INI data is written out by UpdateFile at the end.
TResult WriteDemo(const QString& folder, const QDate& today) {
    TResult result;
    const std::vector<TItem> items = Collection();
    const int32_t todayDay = DayNumber(today);

    // Entry order: the items in a fixed shuffle, a set's discs kept together, the recently
    // entered ones last.
    std::vector<std::vector<int>> units;
    std::vector<int> recent;
    // Sorts item indexes into two groups. A unit is one item or a whole set, and a later disc of a
    // set is added to the unit opened most recently. Recent items stay out of the units
    // altogether.
    for (int i = 0; i < int(items.size()); ++i) {
        if (items[size_t(i)].recentDaysAgo > 0)
            recent.push_back(i);
        else if (items[size_t(i)].continuesSet && !units.empty())
            units.back().push_back(i);
        else
            units.push_back({i});
    }
    const int unitCount = int(units.size());
    // The step must share no factor with the number of units, or the walk below would repeat some
    // units and miss others. 47 is prime, so it changes only for a multiple of it: 94 units would
    // lead to 49. At least one unit is required, as gcd(step, 0) is step itself.
    int step = 47;
    while (std::gcd(step, unitCount) != 1) ++step;
    std::vector<int> order;
    // Visits each unit exactly once. With five units and a step of 47 the order is 0, 2, 4, 1, 3.
    // The inner loop keeps a set's discs adjacent and in order, which the dates and numbers below
    // depend on.
    for (int u = 0; u < unitCount; ++u)
        for (int i : units[size_t((u * step) % unitCount)]) order.push_back(i);
    // The longest ago comes first, so the recent items follow as 12, 8, 5, 3 and 1 days and the
    // newest gets the highest record number.
    std::sort(recent.begin(), recent.end(),
              [&](int a, int b) { return items[size_t(a)].recentDaysAgo > items[size_t(b)].recentDaysAgo; });
    order.insert(order.end(), recent.begin(), recent.end());

    // Entered over about five years, oldest first; a set's discs on one day.
    constexpr int kSpanDays = 5 * 365;
    // Indexed by the item's place in Collection(), not by its position in the entry order.
    std::vector<int> enteredAgo(items.size());
    {
        int pos = 0;
        int previous = kSpanDays + 1;
        // Counts the items outside the recent group, including each disc of a set. These are the
        // ones spread over the five years.
        const int spread = int(order.size() - recent.size());
        for (int i : order) {
            const TItem& it = items[size_t(i)];
            int ago;
            // Three cases: a fixed day, the day of the previous disc, or an even spread from 1825
            // days ago down to 30, less 0 to 3 days taken from the title. With 101 items, position
            // 50 gives 1825 - 50 * 1795 / 100 = 928 before that. The std::max avoids a division by
            // zero for a single item.
            if (it.recentDaysAgo > 0)
                ago = it.recentDaysAgo;
            else if (it.continuesSet)
                ago = previous;
            else
                ago = kSpanDays - pos * (kSpanDays - 30) / std::max(spread - 1, 1) - int(Hash(it.title) % 4);
            ago = std::max(ago, it.lentDaysAgo + 7); // lent only after it was entered
            enteredAgo[size_t(i)] = ago;
            // Taken after the correction for loans, so the next disc of a set starts from the day
            // that was really used.
            previous = ago;
            ++pos;
        }
    }
    // The base must not be younger than its first record. The fixed day is used when it is early
    // enough; otherwise the base is created three days before the oldest entry, which happens for
    // an early --today.
    const int32_t createDay =
        std::min(DayNumber(QDate(2019, 3, 14)),
                 todayDay - *std::max_element(enteredAgo.begin(), enteredAgo.end()) - 3);

    const QString path = QDir(folder).filePath(QStringLiteral("demo.ovb"));
    QFile::remove(path); // start from an empty document
    TIniFile ini(path.toStdString(), false);
    // Ends before a picture is drawn or a record written. main then reports the failure and
    // returns 1.
    if (ini.ReadOnly) {
        result.ok = false;
        return result;
    }

    using namespace BaseKey;
    // The structure through the one writer of new bases; the demo's layout and entries after it.
    TBaseDesign design;
    design.name = "Моя коллекция — демо";
    design.columnNames.assign(std::begin(kColumnNames), std::end(kColumnNames));
    design.columnCodes.assign(std::begin(kColumnCodes), std::end(kColumnCodes));
    design.dictionaries = {"Жанры", "Метки", "Полка"};
    design.autoNum = true;
    design.autoGroup = true;
    design.autoNumField = kNumberColumn;
    design.copyPicture = true;
    // The same folder name appears in three more places: main creates and clears it, covers below
    // points to it, and each picture's entry in a record starts with it. They have to be changed
    // together.
    design.pictureDir = "covers/";
    design.carriers.assign(std::begin(kOwnCarriers), std::end(kOwnCarriers));
    WriteNewBase(ini, design, createDay);
    const char* c = Common;
    ini.WriteInteger(Format, SortCol, 0);
    ini.WriteBool(Format, SortBack, false);

    // The numbers 1 to 3 must agree with the order of design.dictionaries and with the column
    // codes in kColumnCodes. Swapping two would show the genres in the tag column.
    WriteDictionary(ini, 1, "Жанры", kGenres, int(std::size(kGenres)));
    WriteDictionary(ini, 2, "Метки", kTags, int(std::size(kTags)));
    WriteDictionary(ini, 3, "Полка", kShelves, int(std::size(kShelves)));

    const char* cols = Columns;
    // Keys count columns from 1, the tables from 0. The number column, stored last, gets position
    // 1, and the others move one place to the right.
    for (int i = 0; i < kCols; ++i) {
        const std::string n = Num(i + 1);
        ini.WriteInteger(cols, ColumnWidth + n, kColumnWidths[i]);
        ini.WriteBool(cols, ColumnShow + n, kColumnShown[i]);
        ini.WriteInteger(cols, ColumnOrder + n, kColumnOrder[i]);
    }
    const int perc[5] = {26, 17, 25, 16, 8};
    for (int k = 0; k < 5; ++k) ini.WriteInteger(cols, ColumnPercent + Num(k + 1), perc[k]);

    // Contacts use the section of dictionary 0 and share its layout: the name stands under the
    // plain number, and the details under the number followed by a suffix.
    const std::string d0 = DictSection(0);
    ini.WriteInteger(d0, DictLast, kLastContact);
    for (const TDemoContact& ct : kContacts) {
        const std::string n = Num(ct.number);
        ini.WriteString(d0, n, ct.name);
        // Only details that exist are written. A contact like Tom, without comment or colours, has
        // just a name, a phone and a mail key.
        if (*ct.phone) ini.WriteString(d0, n + ContactPhone, ct.phone);
        if (*ct.mail) ini.WriteString(d0, n + ContactMail, ct.mail);
        if (*ct.comment) ini.WriteString(d0, n + ContactComment, ct.comment);
        if (ct.ownerFont != -1) ini.WriteInteger(d0, n + ContactOwnerFont, ct.ownerFont);
        if (ct.ownerBack != -1) ini.WriteInteger(d0, n + ContactOwnerBack, ct.ownerBack);
        if (ct.debtFont != -1) ini.WriteInteger(d0, n + ContactDebtFont, ct.debtFont);
        if (ct.debtBack != -1) ini.WriteInteger(d0, n + ContactDebtBack, ct.debtBack);
    }

    const QDir covers(QDir(folder).filePath(QStringLiteral("covers")));
    // Names the record and skips two values: at position 40 it goes from 40 to 42, and at position
    // 97 from 98 to 100, leaving 41 and 99 unused. Record numbers and the visible numbers below
    // are therefore not the same.
    int recordNumber = 0;
    // The visible number in the last column. It counts a set once and has no gaps.
    int autoNumber = 0;
    // Kept outside the loop because the later discs of a set reuse the date worked out for the
    // first.
    int32_t setBought = 0;
    int pos = 0;
    for (int i : order) {
        const TItem& it = items[size_t(i)];
        // Two records were erased along the way; their numbers are never handed out again.
        if (pos == 40 || pos == 97) ++recordNumber;
        ++pos;
        const std::string key = RecordKey(++recordNumber);
        // A further disc keeps the number of the record before it. That is right only because the
        // discs of a set follow one another in order.
        if (!it.continuesSet) ++autoNumber;
        const int32_t entered = todayDay - enteredAgo[size_t(i)];

        // The keys in the order the record editor creates them; the loan is written afterwards.
        ini.WriteInteger(key, Entered, entered);
        // Rewritten for every record, so after the loop it names the last one.
        ini.WriteString(c, LastId, key);
        ini.WriteInteger(key, Owner, it.owner);
        // An item that is not lent keeps these zeros. For a lent one, both loan values are
        // replaced further down.
        ini.WriteString(key, Debtor, "0");
        ini.WriteString(key, GivenDate, "0");
        ini.WriteString(key, Images, "0");

        // Bought some days before it was entered; a set's discs on one day.
        if (!it.continuesSet) {
            // Between 0 and 20 days before the entry, fixed by artist and title, so it moves with
            // today's date but is otherwise the same on each run.
            setBought = entered - int32_t(Hash(it.artist + it.title) % 21);
            // Nothing may be bought before the year it came out. If going back a few days from
            // early January lands in the year before the item's own, the entry day itself is used.
            if (DateOfDayNumber(setBought).year() < it.year) setBought = entered;
        }
        // The date is computed even when it is not shown, as setBought may be needed by the next
        // disc of a set.
        const std::string bought =
            it.boughtKnown ? DateColumnText(DateOfDayNumber(setBought)) : std::string();
        // From here on -1 is gone: the shelf is a real number or 0, and 0 is written as an empty
        // value.
        const int shelf = it.shelf == sByRule ? DefaultShelf(it) : it.shelf;
        // Follows the order of kColumnCodes. The third value packs two numbers: the season on four
        // DVDs is 4 * 64 + 4 = 260, and a single record is 7 * 64 + 1 = 449. A missing genre
        // becomes an empty string rather than "0", since 0 is not an entry of the dictionary.
        const std::string values[kCols] = {
            it.artist,
            it.title,
            Num(it.carrier * 64 + it.discs),
            it.genre ? Num(it.genre) : "",
            Joined(it.tags),
            shelf ? Num(shelf) : "",
            Num(it.year),
            TimeColumnText(it.minutes / 60, it.minutes % 60),
            bought,
            YesNoText(it.original),
            it.notes,
            Num(autoNumber),
        };
        for (int col = 0; col < kCols; ++col) ini.WriteString(key, ColumnKey(col), values[col]);

        // Description lines are numbered from 1, unlike the columns, whose keys are made from an
        // index that starts at 0.
        for (size_t k = 0; k < it.lines.size(); ++k) ini.WriteString(key, LineKey(int(k + 1)), it.lines[k]);
        ini.WriteInteger(key, Lines, int(it.lines.size()));

        for (int k = 1; k <= it.covers; ++k) {
            // The picture is named after the record, with "-back" for the second one. Record
            // numbers are unique, so no two items can claim the same file.
            const QString file = QString::fromStdString(key) +
                                 (k == 1 ? QString() : QStringLiteral("-back")) + QStringLiteral(".png");
            // The &= always evaluates the call, so a failed picture does not keep the rest from
            // being written, yet the failure is remembered.
            result.ok &= SavePng(k == 1 ? FrontCover(it) : BackCover(it), covers.filePath(file));
            // The path is relative to the base and uses a forward slash on every platform, so the
            // folder can be moved as a whole.
            ini.WriteString(key, ImageKey(k), "covers/" + file.toStdString());
            ++result.pictures;
        }
        ini.WriteInteger(key, Images, it.covers);

        // The lending day is counted back from today, independently of the entry day, which was
        // already moved to lie at least a week earlier.
        if (it.lentTo) {
            ini.WriteInteger(key, GivenDate, todayDay - it.lentDaysAgo);
            ini.WriteInteger(key, Debtor, it.lentTo);
        }
        ++result.records;
    }
    result.lastId = recordNumber;
    // A failure here leaves ok false even if all the pictures were saved.
    result.ok &= ini.UpdateFile();
    ini.Modified = false; // written; the destructor need not write it again
    return result;
}

} // namespace
} // namespace orvisto

int main(int argc, char** argv) {
    using namespace orvisto;
    // Has to happen before QGuiApplication is constructed, which reads the variable. The offscreen
    // platform lets the tool draw text on a machine without a display, and a value set by the user
    // is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QDate today = QDate::currentDate();
    QString folder;
    // Accepts one folder and an optional --today in either order. A second folder, an unknown
    // option or --today without a value clears the folder and stops, which leads to the usage
    // message below.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--today") && i + 1 < args.size()) {
            // The increment consumes the date, so it is not taken for the folder. Text that does
            // not match the pattern gives an invalid date, which is caught after the loop.
            today = QDate::fromString(args[++i], QStringLiteral("yyyy-MM-dd"));
        } else if (!args[i].startsWith(QLatin1Char('-')) && folder.isEmpty()) {
            folder = args[i];
        } else {
            folder.clear();
            break;
        }
    }
    // Exit code 2 means a wrong call, before anything on disk was touched; 1 means that creating
    // or writing something failed.
    if (folder.isEmpty() || !today.isValid()) {
        std::fprintf(stderr, "usage: orvisto-demobase [--today yyyy-mm-dd] OUTPUT_FOLDER\n");
        return 2;
    }
    QDir root(folder);
    // mkpath creates the output folder as well if it is missing, and it succeeds when both already
    // exist.
    if (!root.mkpath(QStringLiteral("covers"))) {
        std::fprintf(stderr, "orvisto-demobase: cannot create %s/covers\n", qPrintable(folder));
        return 1;
    }
    // The covers folder is this tool's own: pictures of an earlier run that no record names go.
    QDir covers(root.filePath(QStringLiteral("covers")));
    // Every .png directly in covers is removed, whoever put it there, so hand-made pictures must
    // not be kept in that folder. It has to run before WriteDemo, which fills the folder again.
    for (const QString& old : covers.entryList({QStringLiteral("*.png")}, QDir::Files)) covers.remove(old);

    const TResult made = WriteDemo(folder, today);
    if (!made.ok) {
        std::fprintf(stderr, "orvisto-demobase: writing into %s failed\n", qPrintable(folder));
        return 1;
    }
    std::printf("%s/demo.ovb: %d records (last number %d), %d pictures, dated back from %s\n",
                qPrintable(folder), made.records, made.lastId, made.pictures,
                qPrintable(today.toString(Qt::ISODate)));
    return 0;
}
