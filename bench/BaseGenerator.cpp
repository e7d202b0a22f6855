/*
 * Builds a synthetic collection base from a seed and keeps finished ones in a cache folder.
 * CachedBase looks for a file by name and calls GenerateBase on a miss. GenerateBase writes the
 * design, dictionaries, contacts, layout and records, in that order, into one ini document and
 * saves it at the end. One TRandom passes by reference through the writers that draw values, so
 * each value depends on the draws before it. The dictionary sizes must be known before the
 * records, whose columns refer to dictionary entries by number or text.
 */
#include "BaseGenerator.h"

#include "storage/BaseDesign.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

namespace orvisto::bench {

namespace {

// splitmix64: tiny, fast, and the same sequence on every platform and standard library (the
// distributions of <random> are not), so a seed names one file everywhere.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : state(seed ^ 0x6A09E667F3BCC909ull) {}
    // The state moves by an odd constant, so it passes through all 2^64 values before repeating.
    // The shifts and multiplications work on a copy and do not feed back into the state. Unsigned
    // arithmetic wraps by definition, which keeps the sequence equal on every platform.
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1 at the cost of one Next. n must be positive: zero would divide by zero, and
    // a negative n would turn into a huge unsigned divisor. The bias of the remainder is
    // negligible for the small ranges used here.
    int Below(int n) { return int(Next() % uint64_t(n)); }
    // Both ends are included: Between(20, 200) is 20 + Below(181). hi must not be less than lo.
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // True with the probability per mille / 1000.
    bool Chance(int perMille) { return Below(1000) < perMille; }
    // The view points into the literals of the constant lists, so it stays valid after the call.
    template <size_t N> std::string_view Pick(const std::array<std::string_view, N>& list) {
        return list[size_t(Below(int(N)))];
    }

private:
    // The whole position in the sequence. A copied TRandom would replay the same numbers, which is
    // why the helpers take it by reference.
    uint64_t state;
};

using namespace std::string_view_literals;

// Word lists. Titles and names are combined from them, so a base of 100000 records has many
// thousand different values, as the sorting and filtering benchmarks need.
constexpr std::array kRuFirstNames = {
    "Александр"sv, "Алексей"sv, "Анна"sv,   "Борис"sv, "Вера"sv,  "Виктор"sv,   "Галина"sv,
    "Дмитрий"sv,   "Елена"sv,   "Жанна"sv,  "Иван"sv,  "Ирина"sv, "Кирилл"sv,   "Лариса"sv,
    "Максим"sv,    "Мария"sv,   "Никита"sv, "Ольга"sv, "Павел"sv, "Светлана"sv, "Сергей"sv,
    "Татьяна"sv,   "Юрий"sv,    "Ёлкин"sv,  "Яна"sv,   "Фёдор"sv,
};
constexpr std::array kRuLastNames = {
    "Иванов"sv,   "Петров"sv,  "Сидоров"sv, "Кузнецов"sv,   "Смирнов"sv,  "Попов"sv,    "Соколов"sv,
    "Лебедев"sv,  "Козлов"sv,  "Новиков"sv, "Морозов"sv,    "Волков"sv,   "Алексеев"sv, "Зайцев"sv,
    "Павлов"sv,   "Семёнов"sv, "Голубев"sv, "Виноградов"sv, "Богданов"sv, "Воробьёв"sv, "Фёдоров"sv,
    "Михайлов"sv, "Беляев"sv,  "Тарасов"sv, "Белов"sv,      "Комаров"sv,  "Орлов"sv,    "Киселёв"sv,
};
constexpr std::array kEnFirstNames = {
    "John"sv,  "Mary"sv,  "Peter"sv,  "Susan"sv, "David"sv,   "Linda"sv, "Robert"sv, "Karen"sv,
    "James"sv, "Nancy"sv, "George"sv, "Alice"sv, "Frank"sv,   "Helen"sv, "Oliver"sv, "Grace"sv,
    "Miles"sv, "Nina"sv,  "Elliot"sv, "Joni"sv,  "Leonard"sv, "Patti"sv,
};
constexpr std::array kEnLastNames = {
    "Smith"sv,   "Johnson"sv, "Brown"sv,  "Taylor"sv,   "Wilson"sv,   "Davies"sv,  "Evans"sv,  "Thomas"sv,
    "Roberts"sv, "Walker"sv,  "Wright"sv, "Robinson"sv, "Thompson"sv, "White"sv,   "Hughes"sv, "Edwards"sv,
    "Green"sv,   "Hall"sv,    "Wood"sv,   "Harris"sv,   "Clarke"sv,   "Jackson"sv, "Turner"sv, "Parker"sv,
};
constexpr std::array kEnAdjectives = {
    "Silver"sv,  "Broken"sv,  "Velvet"sv,  "Electric"sv, "Quiet"sv,  "Midnight"sv, "Golden"sv,
    "Crimson"sv, "Lonely"sv,  "Wild"sv,    "Frozen"sv,   "Hidden"sv, "Burning"sv,  "Restless"sv,
    "Paper"sv,   "Neon"sv,    "Distant"sv, "Northern"sv, "Empty"sv,  "Sweet"sv,    "Dark"sv,
    "Crystal"sv, "Falling"sv, "Last"sv,    "Purple"sv,   "Stone"sv,  "Blue"sv,     "Endless"sv,
};
constexpr std::array kEnNouns = {
    "Owls"sv,    "Rivers"sv,  "Highway"sv,   "Dreams"sv,  "Garden"sv,  "Machine"sv, "Harbour"sv,
    "Letters"sv, "Shadows"sv, "Horizon"sv,   "Mirrors"sv, "Engines"sv, "Summer"sv,  "Kingdom"sv,
    "Voices"sv,  "Island"sv,  "Strangers"sv, "Lights"sv,  "Echoes"sv,  "Winter"sv,  "Station"sv,
    "Hearts"sv,  "Wolves"sv,  "Sky"sv,       "Radio"sv,   "Circus"sv,  "Tides"sv,   "Avenue"sv,
};
constexpr std::array kRuNouns = {
    "Песни"sv, "Тени"sv, "Огни"sv,   "Сны"sv,    "Дороги"sv, "Голоса"sv, "Берега"sv,  "Звёзды"sv,
    "Ветер"sv, "Свет"sv, "Дом"sv,    "Город"sv,  "Край"sv,   "Сад"sv,    "Путь"sv,    "Время"sv,
    "Небо"sv,  "Море"sv, "Сердце"sv, "Память"sv, "Тишина"sv, "Весна"sv,  "Зеркало"sv, "Остров"sv,
};
// Placed after a word of kRuNouns, as in "Тени города". The 24 x 24 words give 576 pairs.
constexpr std::array kRuGenitives = {
    "ветра"sv, "города"sv, "моря"sv,  "ночи"sv,    "лета"sv,    "осени"sv, "детства"sv, "севера"sv,
    "юга"sv,   "дождя"sv,  "снега"sv, "реки"sv,    "мечты"sv,   "полей"sv, "гор"sv,     "степи"sv,
    "любви"sv, "весны"sv,  "улиц"sv,  "надежды"sv, "вокзала"sv, "звёзд"sv, "причала"sv, "тайги"sv,
};
// Each suffix brings its own leading space or comma, so TitleText appends it without a separator.
constexpr std::array kTitleSuffixes = {
    " (часть 2)"sv,    " (live)"sv,         ", vol. 1"sv,          ", vol. 2"sv,
    " (remastered)"sv, " — избранное"sv,    " (deluxe edition)"sv, " (режиссёрская версия)"sv,
    " II"sv,           " (bonus tracks)"sv,
};
constexpr std::array kGenres = {
    "Рок"sv,         "Джаз"sv,      "Блюз"sv,       "Классика"sv,       "Фолк"sv,      "Поп"sv,
    "Электроника"sv, "Шансон"sv,    "Бард"sv,       "Метал"sv,          "Панк"sv,      "Регги"sv,
    "Соул"sv,        "Фанк"sv,      "Кантри"sv,     "Эмбиент"sv,        "Саундтрек"sv, "Комедия"sv,
    "Драма"sv,       "Триллер"sv,   "Мультфильм"sv, "Документальный"sv, "Вестерн"sv,   "Фантастика"sv,
    "Детектив"sv,    "Мелодрама"sv, "Мюзикл"sv,     "Ужасы"sv,
};
constexpr std::array kQualifiers = {
    "70-х"sv,          "80-х"sv,         "90-х"sv,           "нулевых"sv,          "советский"sv,
    "британский"sv,    "американский"sv, "альтернативный"sv, "инструментальный"sv, "экспериментальный"sv,
    "прогрессивный"sv, "лёгкий"sv,
};
constexpr std::array kCountries = {
    "Россия"sv,  "СССР"sv,      "США"sv,       "Великобритания"sv, "Германия"sv, "Франция"sv,    "Италия"sv,
    "Испания"sv, "Швеция"sv,    "Норвегия"sv,  "Финляндия"sv,      "Польша"sv,   "Чехия"sv,      "Япония"sv,
    "Канада"sv,  "Австралия"sv, "Бразилия"sv,  "Ирландия"sv,       "Исландия"sv, "Нидерланды"sv, "Бельгия"sv,
    "Украина"sv, "Беларусь"sv,  "Казахстан"sv, "Грузия"sv,         "Армения"sv,  "Индия"sv,      "Мексика"sv,
};
constexpr std::array kLabelWords = {
    "Мелодия"sv, "Northern"sv,   "Sound"sv, "Kinostudio"sv, "Apex"sv,      "Riverside"sv,
    "Союз"sv,    "Lighthouse"sv, "Orbit"sv, "Метроном"sv,   "Blue Note"sv, "Cedar"sv,
    "Echo"sv,    "Полярис"sv,    "Vinyl"sv, "Monolith"sv,
};
// With the 16 label words these five kinds give 80 names before LabelEntry has to add a number.
constexpr std::array kLabelKinds = {" Records"sv, " Studio"sv, " Music"sv, " Film"sv, " Production"sv};
constexpr std::array kRemarks = {
    "подарок"sv,     "из коллекции отца"sv, "first press"sv, "коробка помята"sv,       "signed"sv,
    "обмен"sv,       "с рынка"sv,           "import"sv,      "лимитированный тираж"sv, "promo copy"sv,
    "без обложки"sv,
};
// The starts have no closing punctuation because the ends below supply it. 12 starts and 9 ends
// make 108 different lines.
constexpr std::array kDescriptionStarts = {
    "Издание с буклетом на 12 страниц"sv,
    "Original soundtrack"sv,
    "Концертная запись"sv,
    "Digitally remastered from the original tapes"sv,
    "Первое издание"sv,
    "Переиздание с бонус-треками"sv,
    "Recorded live at the Royal Albert Hall"sv,
    "Русские субтитры"sv,
    "Widescreen, Dolby Digital 5.1"sv,
    "Сборник лучших песен"sv,
    "Запись с радиоэфира"sv,
    "Director's cut"sv,
};
constexpr std::array kDescriptionEnds = {
    ", диск без царапин."sv,
    ", обложка в отличном состоянии."sv,
    "; tracks 3 and 7 skip."sv,
    ", взят у друга на время."sv,
    ", includes lyrics."sv,
    ", две дорожки: русская и английская."sv,
    "."sv,
    ", коробка с трещиной."sv,
    ", bought in 1998."sv,
};
// The length must stay equal to kGeneratedOwnCarriers: WriteRecord uses that constant, not this
// list, to work out the highest carrier kind.
constexpr std::array kOwnCarriers = {"Blu-ray"sv, "Кассета"sv};
constexpr std::array kMailDomains = {"example.org"sv, "mail.example.ru"sv, "post.example.com"sv};

std::string Join(std::string_view a, std::string_view sep, std::string_view b) {
    std::string s;
    s.reserve(a.size() + sep.size() + b.size());
    s.append(a).append(sep).append(b);
    return s;
}

// Two picks joined; the picks are made in order (the order of evaluating arguments is unspecified,
// and the file must not depend on the compiler).
template <size_t N, size_t M>
std::string PickPair(TRandom& rnd, const std::array<std::string_view, N>& first, std::string_view sep,
                     const std::array<std::string_view, M>& second) {
    const std::string_view a = rnd.Pick(first);
    const std::string_view b = rnd.Pick(second);
    return Join(a, sep, b);
}

// Three draws whichever language is chosen: the choice, the first name and the last name.
std::string PersonName(TRandom& rnd) {
    if (rnd.Chance(600)) return PickPair(rnd, kRuFirstNames, " ", kRuLastNames);
    return PickPair(rnd, kEnFirstNames, " ", kEnLastNames);
}

// First name column: an artist, a band or a director.
std::string ArtistName(TRandom& rnd) {
    // Out of ten values, 0-4 give a person, 5-6 a band with "The", 7-8 a Russian noun pair and 9
    // an English pair without the article.
    const int kind = rnd.Below(10);
    if (kind < 5) return PersonName(rnd);
    if (kind < 7) return "The " + PickPair(rnd, kEnAdjectives, " ", kEnNouns);
    if (kind < 9) return PickPair(rnd, kRuNouns, " ", kRuGenitives);
    return PickPair(rnd, kEnAdjectives, " ", kEnNouns);
}

// Second name column: an album or film title.
std::string TitleText(TRandom& rnd) {
    // Only the chosen branch of the conditional runs, so a title costs two picks either way. The
    // 576 Russian and 784 English pairs, each bare or with one of ten suffixes, allow 14960
    // titles.
    std::string title = rnd.Chance(550) ? PickPair(rnd, kRuNouns, " ", kRuGenitives)
                                        : PickPair(rnd, kEnAdjectives, " ", kEnNouns);
    if (rnd.Chance(150)) title += rnd.Pick(kTitleSuffixes);
    return title;
}

// The n-th entry (from 0) of a dictionary built from a base list and qualifiers, all different.
template <size_t N, size_t M>
std::string DictEntry(const std::array<std::string_view, N>& base,
                      const std::array<std::string_view, M>& more, int n) {
    // Walks through the base list again and again, and each further round gets another qualifier.
    // With the 28 genres, n = 0 is "Рок" and n = 28 is "Рок (70-х)". n must not be negative.
    std::string entry(base[size_t(n) % N]);
    const int round = n / int(N);
    if (round > 0) {
        entry += " (";
        entry += more[size_t(round - 1) % M];
        // Once the qualifiers are used up, a number keeps the entries apart. With 12 qualifiers,
        // round 13 returns to the first one and adds " 2".
        if (round > int(M)) entry += " " + std::to_string(round / int(M) + 1);
        entry += ")";
    }
    return entry;
}

// The word changes fastest, then the kind, then the number: n = 0 is "Мелодия Records", n = 16 is
// "Мелодия Studio" and n = 80 is "Мелодия Records 2". It makes no random draws, so WriteRecord can
// rebuild the text of a dictionary entry from its number alone.
std::string LabelEntry(int n) {
    std::string entry(kLabelWords[size_t(n) % kLabelWords.size()]);
    const size_t round = size_t(n) / kLabelWords.size();
    entry += kLabelKinds[round % kLabelKinds.size()];
    if (round >= kLabelKinds.size()) entry += " " + std::to_string(round / kLabelKinds.size() + 1);
    return entry;
}

std::string Latin(std::string_view name, int n) {
    // A mail name for contact n; the real transliteration does not matter here.
    std::string s = "user" + std::to_string(n);
    // A first byte below 0x80 is ASCII; setting bit 0x20 makes its letter lower case, so "John
    // Smith" as contact 3 becomes "j.user3". A Cyrillic name starts with a higher byte in UTF-8
    // and stays "user3", since one byte of it would not be valid text.
    if (!name.empty() && static_cast<unsigned char>(name[0]) < 0x80) {
        s = std::string(1, char(name[0] | 0x20)) + "." + s;
    }
    return s;
}

std::string Num(int64_t v) {
    return std::to_string(v);
}

// The position ties three things together: this name, the code at the same index of
// kGeneratedColumnCodes and the element of v that WriteRecord fills. Change them together.
constexpr std::array<std::string_view, kGeneratedColumns> kColumnNames = {
    "Исполнитель / режиссёр", "Название",    "Носитель",   "Жанр", "Страна", "Студия", "Номер",
    "Длительность",           "Дата выхода", "Просмотрено"};
// The order decides which list WriteDictionaries uses (1 genres, 2 countries, 3 labels) and which
// element of dictLast WriteRecord reads for columns 3, 4 and 5.
constexpr std::array<std::string_view, kGeneratedDicts> kDictNames = {"Жанр", "Страна", "Студия"};

// "Common", "Format", the dictionaries' names, "Columns" and "Carriers" through the one writer of
// new bases; the password flag and the sorting after it.
void WriteDesign(TIniFile& ini, int32_t createDay, bool withPassword) {
    TBaseDesign design;
    design.name = "Фонотека и видеотека (benchmark)";
    design.columnNames.assign(kColumnNames.begin(), kColumnNames.end());
    design.columnCodes.assign(std::begin(kGeneratedColumnCodes), std::end(kGeneratedColumnCodes));
    design.dictionaries.assign(kDictNames.begin(), kDictNames.end());
    design.autoNum = true;
    design.autoNumField = 7; // the digits column, 1-based
    design.pictureDir = "\\";
    design.carriers.assign(kOwnCarriers.begin(), kOwnCarriers.end());
    WriteNewBase(ini, design, createDay);
    // This only sets the flag. The check value and the key follow at the end of GenerateBase, once
    // all values are in the document.
    ini.WriteBool(BaseKey::Common, BaseKey::Password, withPassword);
    ini.WriteInteger(BaseKey::Format, BaseKey::SortCol, 0);
    ini.WriteBool(BaseKey::Format, BaseKey::SortBack, false);
}

// Returns the entry counts of the dictionaries.
std::array<int, kGeneratedDicts> WriteDictionaries(TIniFile& ini, TRandom& rnd) {
    std::array<int, kGeneratedDicts> last{};
    for (int d = 1; d <= kGeneratedDicts; ++d) {
        const std::string s = DictSection(d);
        // The size is drawn too, so a different seed changes the number of entries and every draw
        // after it.
        const int count = rnd.Between(20, 200);
        last[size_t(d - 1)] = count;
        ini.WriteString(s, BaseKey::DictName, kDictNames[size_t(d - 1)]);
        ini.WriteInteger(s, BaseKey::DictLast, count);
        // Entry keys count from 1, while DictEntry and LabelEntry count from 0, hence n - 1.
        for (int n = 1; n <= count; ++n) {
            std::string entry = d == 1   ? DictEntry(kGenres, kQualifiers, n - 1)
                                : d == 2 ? DictEntry(kCountries, kQualifiers, n - 1)
                                         : LabelEntry(n - 1);
            ini.WriteString(s, Num(n), entry);
        }
    }
    return last;
}

// Contacts use dictionary section 0. The name is stored under the plain number, and the other
// details under the same number followed by a suffix. A detail whose chance fails gets no key at
// all, unlike a record's columns, which are written even when empty.
void WriteContacts(TIniFile& ini, TRandom& rnd) {
    using namespace BaseKey;
    const std::string s = DictSection(0);
    ini.WriteInteger(s, DictLast, kGeneratedContacts);
    for (int n = 1; n <= kGeneratedContacts; ++n) {
        const std::string k = Num(n);
        const std::string name = PersonName(rnd);
        ini.WriteString(s, k, name);
        // Drawn into locals one by one, because the order of evaluating the arguments of snprintf
        // is unspecified and would make the file depend on the compiler.
        const int area = rnd.Below(100);
        const int first = rnd.Below(1000);
        const int second = rnd.Below(100);
        const int third = rnd.Below(100);
        char phone[32];
        // Zero padding fixes the length at 16 characters, well inside the buffer: 5, 42, 7 and 30
        // give "+7 905 042-07-30".
        std::snprintf(phone, sizeof phone, "+7 9%02d %03d-%02d-%02d", area, first, second, third);
        ini.WriteString(s, k + ContactPhone, phone);
        if (rnd.Chance(800))
            ini.WriteString(s, k + ContactMail, Latin(name, n) + "@" + std::string(rnd.Pick(kMailDomains)));
        if (rnd.Chance(300)) ini.WriteString(s, k + ContactComment, rnd.Pick(kRemarks));
        // Colours are system colour values with red in the lowest byte.
        if (rnd.Chance(200)) ini.WriteInteger(s, k + ContactOwnerFont, 0x0000C0);
        // Read from the lowest byte up, 0xE0F0FF is red FF, green F0 and blue E0.
        if (rnd.Chance(200)) ini.WriteInteger(s, k + ContactOwnerBack, 0xE0F0FF);
        if (rnd.Chance(250)) ini.WriteInteger(s, k + ContactDebtFont, 0x800000);
        if (rnd.Chance(250)) ini.WriteInteger(s, k + ContactDebtBack, 0xD0FFD0);
    }
}

// The layout of a base in use: widths, one column hidden, the info panel's shares.
void WriteLayout(TIniFile& ini) {
    using namespace BaseKey;
    const char* s = Columns;
    // One width for each column, in column order; the keys below add the column's number from 1.
    const std::array<int, kGeneratedColumns> widths = {180, 220, 80, 90, 120, 110, 50, 60, 80, 40};
    for (int i = 0; i < kGeneratedColumns; ++i) {
        const std::string n = Num(i + 1);
        ini.WriteInteger(s, ColumnWidth + n, widths[size_t(i)]);
        // Index 5 is the studio column, stored as column 6. It is hidden from view, but
        // WriteRecord still fills it.
        ini.WriteBool(s, ColumnShow + n, i != 5);
    }
    // The five shares add up to 100; keep that sum when changing one.
    const std::array<int, 5> perc = {30, 20, 25, 15, 10};
    for (int k = 0; k < 5; ++k) ini.WriteInteger(s, ColumnPercent + Num(k + 1), perc[size_t(k)]);
}

// Key names shared by all records of a base, built once so that a large run does not format them
// again for each record. Slot 0 of line and img stays empty because those keys count from 1. The
// sizes allow for the three description lines and two images that WriteRecord can produce.
struct TColumnKeys {
    std::array<std::string, kGeneratedColumns> col;
    std::array<std::string, 4> line;
    std::array<std::string, 3> img;
    TColumnKeys() {
        for (int i = 0; i < kGeneratedColumns; ++i) col[size_t(i)] = ColumnKey(i);
        for (size_t k = 1; k < line.size(); ++k) line[k] = LineKey(int(k));
        for (size_t k = 1; k < img.size(); ++k) img[k] = ImageKey(int(k));
    }
};

// One record, with its keys in the order the record editor creates them; loans and owners are
// written into the existing keys afterwards, as the lending command does.
void WriteRecord(TIniFile& ini, TRandom& rnd, const TColumnKeys& keys, int32_t number, int32_t enteredDay,
                 const std::array<int, kGeneratedDicts>& dictLast) {
    using namespace BaseKey;
    const std::string s = RecordKey(number);
    // Carrier kinds run from 1 through the built-in ones and on to the base's own.
    const int carrierKinds = int(std::size(kBuiltInCarriers)) + kGeneratedOwnCarriers;

    ini.WriteInteger(s, Entered, enteredDay);
    // Overwritten by each record, so after the last one it names the highest record in the base.
    ini.WriteString(Common, LastId, s);
    const int owner = rnd.Chance(40) ? rnd.Between(1, kGeneratedContacts) : 0;
    ini.WriteInteger(s, Owner, owner);
    // These three zeros hold the places of their keys; the image and loan steps at the end replace
    // them where a record needs it.
    ini.WriteString(s, Debtor, "0");
    ini.WriteString(s, GivenDate, "0");
    ini.WriteString(s, Images, "0");

    // All elements start empty, so a column whose branch is skipped below is written as an empty
    // value.
    std::array<std::string, kGeneratedColumns> v;
    v[0] = ArtistName(rnd);
    v[1] = TitleText(rnd);
    if (rnd.Chance(30)) {
        v[2] = "0";
    } else {
        const int kind = rnd.Between(1, carrierKinds);
        // The kind sits above the low six bits, and the lower part runs from 1 to 63, so it never
        // spills into the kind: kind 2 with 5 gives 133, and 133 / 64 is 2 again.
        v[2] = Num(kind * 64 + rnd.Between(1, 63));
    }
    // Stores the number of a genre, not its text. The range 1 to dictLast[0] matches the keys
    // WriteDictionaries wrote, so the number refers to an existing entry.
    v[3] = rnd.Chance(100) ? "" : Num(rnd.Between(1, dictLast[0]));
    {
        // Up to three country numbers joined by semicolons, such as "12;3;40". The picks are
        // independent, so a number may occur twice.
        const int picks = rnd.Chance(150) ? 0 : rnd.Between(1, 3);
        for (int p = 0; p < picks; ++p) {
            if (p > 0) v[4] += ';';
            v[4] += Num(rnd.Between(1, dictLast[1]));
        }
    }
    // This column holds the text itself. Below gives 0 to count - 1, the same arguments
    // WriteDictionaries passed to LabelEntry, so the text equals an entry of the dictionary.
    v[5] = rnd.Chance(350) ? "" : LabelEntry(rnd.Below(dictLast[2]));
    if (rnd.Chance(200)) v[5] += ", " + std::string(rnd.Pick(kRemarks));
    v[6] = Num(number);
    if (!rnd.Chance(100)) {
        // The hour gets its own statement so that it is drawn before the minutes; as two arguments
        // of one call their order would be unspecified.
        const int hour = rnd.Between(0, 3);
        v[7] = TimeColumnText(hour, rnd.Below(60));
    }
    if (!rnd.Chance(80)) {
        // Year and month are drawn first for the same reason. Days stop at 28, so the date is
        // valid in every month, February included.
        const int year = rnd.Between(1955, 2023);
        const int month = rnd.Between(1, 12);
        v[8] = DateColumnText(QDate(year, month, rnd.Between(1, 28)));
    }
    v[9] = YesNoText(rnd.Chance(350));
    // Written only after all values are drawn, in column order, and with empty values included, so
    // every record has the full set of column keys.
    for (int i = 0; i < kGeneratedColumns; ++i) ini.WriteString(s, keys.col[size_t(i)], v[size_t(i)]);

    // Description: most records have none, some a line or two, a few three.
    const int roll = rnd.Below(100);
    // Of 100 rolls, 0-49 give no line, 50-79 one, 80-92 two and 93-99 three.
    const int lines = roll < 50 ? 0 : roll < 80 ? 1 : roll < 93 ? 2 : 3;
    for (int k = 1; k <= lines; ++k) {
        std::string line(rnd.Pick(kDescriptionStarts));
        line += rnd.Pick(kDescriptionEnds);
        ini.WriteString(s, keys.line[size_t(k)], line);
    }
    ini.WriteInteger(s, Lines, lines);

    // About 12 records in 100 name one or two pictures. Only the paths are stored; no picture file
    // is made here.
    const int images = rnd.Chance(880) ? 0 : rnd.Between(1, 2);
    for (int k = 1; k <= images; ++k) {
        ini.WriteString(s, keys.img[size_t(k)], "covers/" + s + "-" + Num(k) + ".jpg");
    }
    if (images > 0) ini.WriteInteger(s, Images, images);

    if (rnd.Chance(60)) {
        // The loan begins 1 to 900 days after the record was entered, never on the same day or
        // earlier.
        ini.WriteInteger(s, GivenDate, enteredDay + rnd.Between(1, 900));
        ini.WriteInteger(s, Debtor, rnd.Between(1, kGeneratedContacts));
    }
}

} // namespace

TGeneratedBase GenerateBase(const std::string& path, int records, const std::string& password,
                            uint32_t seed) {
    // Starts with written false and zero counts, which is what a caller gets if the document turns
    // out to be read-only. With kBenchSeed the creation day is 256 days after the earliest
    // possible one, as 20240601 % 365 is 256.
    TGeneratedBase result;
    // Adding, removing or moving a draw shifts everything that follows it. After such a change
    // raise kGeneratorRevision in CachedBase, or files made by the earlier code stay in use.
    TRandom rnd(seed);
    // A base created on some day of 2009 (fixed by the seed), in use for years since.
    result.createDay = DayNumber(QDate(2009, 1, 1)) + int32_t(seed % 365u);

    QFile::remove(QString::fromStdString(path)); // start from an empty document
    TIniFile ini(path, false);
    if (ini.ReadOnly) return result;
    // The password has no influence on the draws, so the plain and the protected base of one seed
    // receive the same values.
    const bool withPassword = !password.empty();

    WriteDesign(ini, result.createDay, withPassword);
    const auto dictLast = WriteDictionaries(ini, rnd);
    WriteContacts(ini, rnd);
    WriteLayout(ini);

    const TColumnKeys keys;
    int32_t number = 0;
    const int32_t span = 5000; // days between the first record and the last
    // With zero or fewer records the loop does not run, and the base has its design, dictionaries
    // and contacts but no records.
    while (result.records < records) {
        // The number advances before the erase test, so a skipped one leaves a gap. Number 1 is
        // exempt, so a base with records has record 1, the one the write benchmarks edit.
        ++number;
        // About one number in seventy belongs to an erased record: its section is gone.
        if (number > 1 && rnd.Chance(14)) continue;
        // Spreads the entry days evenly and never backwards: with 100000 records, the one after
        // 50000 written ones gets createDay + 2500. The product needs 64 bits, since 5000 times a
        // million records exceeds 32. The division rounds down, so the last record falls short of
        // the full span.
        const int32_t entered =
            result.createDay + int32_t(int64_t(span) * result.records / std::max(records, 1));
        WriteRecord(ini, rnd, keys, number, entered, dictLast);
        ++result.records;
    }
    // The loop ends only after a record was written, so this number has a section; lastId minus
    // records is the number of gaps.
    result.lastId = number;

    if (withPassword) {
        // The check value is derived from the creation day, which stays readable in the exempt
        // "Common" section. A reader can therefore apply a password, compute the value from that
        // day and compare. It is written in plain before the key is set, like the other values.
        ini.WriteString(BaseKey::CheckSum, BaseKey::CheckValue, PlainCheckValue(result.createDay));
        ini.ExemptSection = BaseKey::Common;
        ini.SetKey(password);
    }
    // The single write-out of the document. The Modified flag is cleared afterwards whether or not
    // it succeeded, so written reports this one attempt.
    result.written = ini.UpdateFile();
    ini.Modified = false; // written once; the destructor need not write it again
    return result;
}

// An unset and an empty variable both lead to the default. The application's folder is known only
// while a QCoreApplication exists; without one the current directory takes its place. The folder
// is not created here.
std::string BenchCacheFolder() {
    QString folder = qEnvironmentVariable("ORVISTO_BENCH_CACHE");
    if (folder.isEmpty()) {
        const QString bin =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        // cleanPath resolves the ".." in the text of the path: /build/bin becomes
        // /build/bench-cache.
        folder = QDir::cleanPath(bin + "/../bench-cache");
    }
    return folder.toStdString();
}

std::string CachedBase(int records, bool protectedBase) {
    // The generator's revision is part of the name, so a changed generator never serves an old file.
    constexpr int kGeneratorRevision = 2;
    const QString folder = QString::fromStdString(BenchCacheFolder());
    if (!QDir().mkpath(folder)) return {};
    // Everything that shapes the content is in the name, because an existing file is accepted by
    // name alone. A plain base of 10000 records is base-r2-s20240601-10000-plain.ovb.
    const QString path = QStringLiteral("%1/base-r%2-s%3-%4-%5.ovb")
                             .arg(folder)
                             .arg(kGeneratorRevision)
                             .arg(kBenchSeed)
                             .arg(records)
                             .arg(protectedBase ? "protected" : "plain");
    if (QFile::exists(path)) return path.toStdString();
    // The store writes through a temporary file renamed at the end, so an interrupted run leaves
    // no half file under the final name.
    std::fprintf(stderr, "Generating %s ...\n", qPrintable(path));
    const TGeneratedBase made =
        GenerateBase(path.toStdString(), records, protectedBase ? kBenchPassword : "", kBenchSeed);
    // An empty path tells the caller that there is no base; the benchmarks then skip the case.
    if (!made.written) return {};
    return path.toStdString();
}

} // namespace orvisto::bench
