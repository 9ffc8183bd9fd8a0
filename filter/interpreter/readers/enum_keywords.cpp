/*
 * Translates between the enumeration keywords of clear text and their numeric values. A lookup
 * takes two steps: a hash index gives the keyword a code that is the same for every kind, then the
 * table of the requested kind turns that code into a value, since one word can stand for different
 * values in different kinds. The kind tables name their keywords through kw, which resolves them
 * while compiling. enumKeywordName goes through the same tables in the other direction. The tables
 * are constant and the index is built on the first lookup, so no setup call is needed.
 */
#include "interpreter/readers/enum_keywords.h"

#include <cstring>

#include "interpreter/records/errors.h"

namespace {

// Keywords are stored in lower case and compared exactly, so callers must convert their text
// first, as ctxReadEnums does. Codes start at 1, which leaves 0 free to mean "no keyword" in the
// rows and in the result of enumKeywordCode.
struct KeywordEntry {
    const char* keyword;
    int16_t code;
};

// One entry per keyword, in the order the writers of clear text use them;
// a keyword listed twice in older tables ("clip", "line", "marker") has one
// entry, so every kind that names it finds the same code.
constexpr KeywordEntry EnumKeywordTable[] = {
    {"incremental", 1}, {"abstract", 2}, {"action", 3}, {"all", 4}, {"arc", 5}, {"array", 6}, {"axis", 7},
    {"base", 8}, {"basic", 9}, {"bevel", 10}, {"bit", 11}, {"bitonal", 12}, {"body", 13}, {"both", 14},
    {"bottom", 15}, {"bundled", 16}, {"cap", 17}, {"cell", 18}, {"chord", 19}, {"circle", 20}, {"clip", 21},
    {"close", 22}, {"coding", 23}, {"copy", 24}, {"data", 25}, {"defaults", 26}, {"direct", 27}, {"down", 28},
    {"drawing", 29}, {"edge", 30}, {"ellipse", 31}, {"empty", 32}, {"end", 33}, {"escape", 34},
    {"figure", 35}, {"fill", 36}, {"filter", 37}, {"final", 38}, {"font", 39}, {"forced", 40},
    {"fraction", 41}, {"gksm", 42}, {"glyph", 43}, {"half", 44}, {"hatch", 45}, {"height", 46},
    {"hollow", 47}, {"index", 48}, {"indexed", 49}, {"integer", 50}, {"intersection", 51}, {"join", 52},
    {"left", 53}, {"limit", 54}, {"line", 55}, {"list", 56}, {"locus", 57}, {"marker", 58}, {"matrix", 59},
    {"message", 60}, {"metric", 61}, {"mode", 62}, {"name", 63}, {"new", 64}, {"no", 65}, {"not", 66},
    {"off", 67}, {"offset", 68}, {"on", 69}, {"output", 70}, {"path", 71}, {"pick", 72}, {"pie", 73},
    {"plus", 74}, {"polybezier", 75}, {"polygon", 76}, {"private", 77}, {"real", 78}, {"region", 79},
    {"right", 80}, {"round", 81}, {"save", 82}, {"scaled", 83}, {"score", 84}, {"set", 85}, {"shape", 86},
    {"shield", 87}, {"size", 88}, {"solid", 89}, {"start", 90}, {"string", 91}, {"stroke", 92}, {"style", 93},
    {"symbol", 94}, {"table", 95}, {"text", 96}, {"then", 97}, {"tile", 98}, {"transparency", 99},
    {"type", 100}, {"up", 101}, {"value", 102}, {"vdc", 103}, {"version", 104}, {"width", 105}, {"abs", 106},
    {"align", 107}, {"alt", 108}, {"apnd", 109}, {"appl", 110}, {"asf", 111}, {"attr", 112}, {"aux", 113},
    {"back", 114}, {"beg", 115}, {"calib", 116}, {"ctr", 117}, {"char", 118}, {"colr", 119}, {"compo", 120},
    {"conn", 121}, {"cont", 122}, {"ctrl", 123}, {"coord", 124}, {"def", 125}, {"desc", 126}, {"dev", 127},
    {"disp", 128}, {"disjt", 129}, {"elem", 130}, {"ellip", 131}, {"expan", 132}, {"extd", 133}, {"ext", 134},
    {"frac", 135}, {"fractional", 136}, {"gen", 137}, {"gdp", 138}, {"geo", 139}, {"highl", 140},
    {"hyperb", 141}, {"id", 142}, {"incr", 143}, {"indiv", 144}, {"inh", 145}, {"init", 146}, {"int", 147},
    {"interp", 148}, {"invis", 149}, {"lib", 150}, {"map", 151}, {"max", 152}, {"mf", 153}, {"mm", 154},
    {"nub", 155}, {"nurb", 156}, {"norm", 157}, {"ori", 158}, {"parab", 159}, {"pat", 160}, {"phy", 161},
    {"pic", 162}, {"placem", 163}, {"pres", 164}, {"prim", 165}, {"pri", 166}, {"prop", 167}, {"prot", 168},
    {"pt", 169}, {"prec", 170}, {"rect", 171}, {"ref", 172}, {"rep", 173}, {"res", 174}, {"restr", 175},
    {"rev", 176}, {"scale", 177}, {"seg", 178}, {"space", 179}, {"stlist", 180}, {"tran", 181},
    {"transp", 182}, {"vp", 183}, {"vis", 184}, {"std94", 185}, {"std96", 186}, {"std94multibyte", 187},
    {"std96multibyte", 188}, {"completecode", 189}, {"basic7bit", 190}, {"basic8bit", 191}, {"extd7bit", 192},
    {"extd8bit", 193}, {"phydevcoord", 194}, {"notforced", 195}, {"top", 196}, {"geopat", 197},
    {"parallel", 198}, {"crosshatch", 199}, {"locusthenshape", 200}, {"nonaxis", 201}, {"notfinal", 202},
    {"closeinvis", 203}, {"closevis", 204}, {"normhoriz", 205}, {"conthoriz", 206}, {"normvert", 207},
    {"contvert", 208}, {"asfname", 209}, {"pseudoasf", 210}, {"linetype", 211}, {"linewidth", 212},
    {"linecolr", 213}, {"markertype", 214}, {"markersize", 215}, {"markercolr", 216}, {"textfontindex", 217},
    {"textprec", 218}, {"charexpan", 219}, {"charspace", 220}, {"textcolr", 221}, {"intstyle", 222},
    {"fillcolr", 223}, {"hatchindex", 224}, {"patindex", 225}, {"edgetype", 226}, {"edgewidth", 227},
    {"edgecolr", 228}, {"allline", 229}, {"allmarker", 230}, {"alltext", 231}, {"allfill", 232},
    {"alledge", 233}, {"noaction", 234}, {"yes", 235}, {"normal", 236}, {"lineindex", 237},
    {"lineclipmode", 238}, {"markerindex", 239}, {"markerclipmode", 240}, {"textindex", 241},
    {"charheight", 242}, {"charori", 243}, {"textpath", 244}, {"textalign", 245}, {"fillindex", 246},
    {"edgeindex", 247}, {"edgevis", 248}, {"edgeclipmode", 249}, {"fillrefpt", 250}, {"patsize", 251},
    {"auxcolr", 252}, {"lineattr", 253}, {"markerattr", 254}, {"texpresandplacemattr", 255},
    {"textplacemandoriattr", 256}, {"fillattr", 257}, {"edgeattr", 258}, {"patattr", 259},
    {"outputctrl", 260}, {"pickid", 261}, {"allattrctrl", 262}, {"allinh", 263}, {"linetypeasf", 264},
    {"linewidthasf", 265}, {"linecolrasf", 266}, {"markertypeasf", 267}, {"markersizeasf", 268},
    {"markercolrasf", 269}, {"textfontindexasf", 270}, {"textprecasf", 271}, {"charexpanasf", 272},
    {"charspaceasf", 273}, {"textcolrasf", 274}, {"intstyleasf", 275}, {"fillcolrasf", 276},
    {"hatchindexasf", 277}, {"patindexasf", 278}, {"edgetypeasf", 279}, {"edgewidthasf", 280},
    {"edgecolrasf", 281}, {"mitrelimit", 282}, {"linecap", 283}, {"linejoin", 284}, {"linetypecont", 285},
    {"linetypeinitoffset", 286}, {"textscoretype", 287}, {"restrtexttype", 288},
    {"interpolatedinterior", 289}, {"edgecap", 290}, {"edgejoin", 291}, {"edgetypecont", 292},
    {"edgetypeinitoffset", 293}, {"symbollibindex", 294}, {"symbolcolr", 295}, {"symbolsize", 296},
    {"symbolori", 297}, {"symbolattr", 298}, {"0", 299}, {"90", 300}, {"180", 301}, {"270", 302},
    {"aps", 303}, {"ui8", 304}, {"ui16", 305}, {"ui32", 306},
};
constexpr int KeywordCount = int(sizeof EnumKeywordTable / sizeof EnumKeywordTable[0]);
// A keyword added to the table needs this number raised with it. The check counts rows; it does
// not notice a repeated keyword or code.
static_assert(KeywordCount == 306, "one entry per distinct keyword");

// A comparison of its own is needed because std::strcmp cannot be relied on in a constant
// expression. The final test also compares the ends, so "line" and "linetype" differ: one is at
// its zero while the other is at "t".
constexpr bool sameText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The code of a keyword of the table; evaluated while compiling, so a row
// naming a keyword the table lacks does not build.
constexpr int16_t kw(const char* keyword)
{
    for (const KeywordEntry& e : EnumKeywordTable)
        if (sameText(e.keyword, keyword))
            return e.code;
    // A throw is not allowed in a constant expression, so reaching it while a constexpr table is
    // being built stops the compiler. Keywords should therefore be used in such tables and not
    // looked up with this function at run time.
    throw "keyword not in the table";
}

// The codes stand in the order of their enumerated values, so no value is stored. Positions a row
// does not fill are zero-initialised. The size 9 is repeated in the loop of enumKeywordValue and
// in the range test of enumKeywordName, and the three have to change together.
struct KindRow {
    int16_t kind;
    int16_t codes[9];  // position = enumerated value; 0 no entry
};

// The same word can have another value in another row: "left" is 0 in kind 10 but 1 in kinds 33
// and 35, and "90" is 1 in kind 6 but 0 in kind 7. Moving a keyword within a row changes its
// value, while the order of the rows is free because they are searched by kind. Kinds 39 and 51
// have no row; they use the lists below.
constexpr KindRow KindRows[] = {
    {50, {kw("integer"), kw("real")}},
    {19, {kw("std94"), kw("std96"), kw("std94multibyte"), kw("std96multibyte"), kw("completecode")}},
    {20, {kw("basic7bit"), kw("basic8bit"), kw("extd7bit"), kw("extd8bit")}},
    {21, {kw("abstract"), kw("metric")}},
    {22, {kw("indexed"), kw("direct")}},
    {23, {kw("abs"), kw("scaled"), kw("fractional"), kw("mm")}},
    {24, {kw("abs"), kw("scaled"), kw("fractional"), kw("mm")}},
    {25, {kw("abs"), kw("scaled"), kw("fractional"), kw("mm")}},
    {8, {kw("fraction"), kw("mm"), kw("phydevcoord")}},
    {9, {kw("notforced"), kw("forced")}},
    {10, {kw("left"), kw("ctr"), kw("right")}},
    {11, {kw("bottom"), kw("ctr"), kw("top")}},
    {26, {kw("string"), kw("char"), kw("stroke")}},
    {27, {kw("hollow"), kw("solid"), kw("pat"), kw("hatch"), kw("empty"), kw("geopat"), kw("interp")}},
    {17, {kw("abs"), kw("scaled"), kw("fractional"), kw("mm")}},
    {18, {kw("parallel"), kw("crosshatch")}},
    {28, {kw("off"), kw("on")}},
    {29, {kw("off"), kw("on")}},
    {1, {kw("locus"), kw("shape"), kw("locusthenshape")}},
    {4, {kw("off"), kw("nonaxis"), kw("axis")}},
    {5, {kw("off"), kw("on")}},
    {30, {kw("notfinal"), kw("final")}},
    {31, {kw("invis"), kw("vis"), kw("closeinvis"), kw("closevis")}},
    {52, {kw("pie"), kw("chord")}},
    {14, {kw("string"), kw("char"), kw("stroke")}},
    {33, {kw("right"), kw("left"), kw("up"), kw("down")}},
    {35, {kw("normhoriz"), kw("left"), kw("ctr"), kw("right"), kw("conthoriz")}},
    {36, {kw("normvert"), kw("top"), kw("cap"), kw("half"), kw("base"), kw("bottom"), kw("contvert")}},
    {37, {kw("hollow"), kw("solid"), kw("pat"), kw("hatch"), kw("empty"), kw("geopat"), kw("interp")}},
    {38, {kw("off"), kw("on")}},
    {40, {kw("indiv"), kw("bundled")}},
    {43, {kw("off"), kw("on")}},
    {44, {kw("height"), kw("width"), kw("both")}},
    {45, {kw("noaction"), kw("action")}},
    {46, {kw("no"), kw("yes")}},
    {47, {kw("stlist"), kw("seg")}},
    {48, {kw("stlist"), kw("intersection")}},
    {49, {kw("normal"), kw("highl")}},
    {6, {kw("0"), kw("90"), kw("180"), kw("270")}},
    {7, {kw("90"), kw("270")}},
    {53, {kw("stlist"), kw("aps")}},
    {54, {kw("ui8"), kw("ui16"), kw("ui32")}},
};
// Guards against a row lost or added by accident; a new kind needs the number raised.
static_assert(sizeof KindRows / sizeof KindRows[0] == 42, "42 kinds have rows");

// Used for kinds that do not fit a KindRow, either because they have too many names or because
// their values do not run on from 0. The value is written out, so here the position in the list
// does not determine it.
struct ListEntry {
    int16_t code;
    int16_t value;
};

// Aspect source flag names (kind 39).
constexpr ListEntry AsfNames[] = {
    {kw("linetype"), 0}, {kw("linewidth"), 1}, {kw("linecolr"), 2}, {kw("markertype"), 3},
    {kw("markersize"), 4}, {kw("markercolr"), 5}, {kw("textfontindex"), 6}, {kw("textprec"), 7},
    {kw("charexpan"), 8}, {kw("charspace"), 9}, {kw("textcolr"), 10}, {kw("intstyle"), 11},
    {kw("fillcolr"), 12}, {kw("hatchindex"), 13}, {kw("patindex"), 14}, {kw("edgetype"), 15},
    {kw("edgewidth"), 16}, {kw("edgecolr"), 17}, {kw("all"), 511}, {kw("allline"), 510},
    {kw("allmarker"), 509}, {kw("alltext"), 508}, {kw("allfill"), 507}, {kw("alledge"), 506},
};
// The 18 single names take the values 0 to 17, and the six group names count down from 511 to 506,
// so the two ranges do not meet.
static_assert(sizeof AsfNames / sizeof AsfNames[0] == 24, "24 names");

// Inheritance filter designators 0..86, then the two settings (kind 51).
constexpr ListEntry InheritanceNames[] = {
    {kw("lineindex"), 0}, {kw("linetype"), 1}, {kw("linewidth"), 2}, {kw("linecolr"), 3},
    {kw("lineclipmode"), 4}, {kw("markerindex"), 5}, {kw("markertype"), 6}, {kw("markersize"), 7},
    {kw("markercolr"), 8}, {kw("markerclipmode"), 9}, {kw("textindex"), 10}, {kw("textfontindex"), 11},
    {kw("textprec"), 12}, {kw("charexpan"), 13}, {kw("charspace"), 14}, {kw("textcolr"), 15},
    {kw("charheight"), 16}, {kw("charori"), 17}, {kw("textpath"), 18}, {kw("textalign"), 19},
    {kw("fillindex"), 20}, {kw("intstyle"), 21}, {kw("fillcolr"), 22}, {kw("hatchindex"), 23},
    {kw("patindex"), 24}, {kw("edgeindex"), 25}, {kw("edgetype"), 26}, {kw("edgewidth"), 27},
    {kw("edgecolr"), 28}, {kw("edgevis"), 29}, {kw("edgeclipmode"), 30}, {kw("fillrefpt"), 31},
    {kw("patsize"), 32}, {kw("auxcolr"), 33}, {kw("transparency"), 34}, {kw("lineattr"), 35},
    {kw("markerattr"), 36}, {kw("texpresandplacemattr"), 37}, {kw("textplacemandoriattr"), 38},
    {kw("fillattr"), 39}, {kw("edgeattr"), 40}, {kw("patattr"), 41}, {kw("outputctrl"), 42},
    {kw("pickid"), 43}, {kw("allattrctrl"), 44}, {kw("allinh"), 45}, {kw("linetypeasf"), 46},
    {kw("linewidthasf"), 47}, {kw("linecolrasf"), 48}, {kw("markertypeasf"), 49}, {kw("markersizeasf"), 50},
    {kw("markercolrasf"), 51}, {kw("textfontindexasf"), 52}, {kw("textprecasf"), 53},
    {kw("charexpanasf"), 54}, {kw("charspaceasf"), 55}, {kw("textcolrasf"), 56}, {kw("intstyleasf"), 57},
    {kw("fillcolrasf"), 58}, {kw("hatchindexasf"), 59}, {kw("patindexasf"), 60}, {kw("edgetypeasf"), 61},
    {kw("edgewidthasf"), 62}, {kw("edgecolrasf"), 63}, {kw("allline"), 64}, {kw("allmarker"), 65},
    {kw("alltext"), 66}, {kw("allfill"), 67}, {kw("alledge"), 68}, {kw("all"), 69}, {kw("mitrelimit"), 70},
    {kw("linecap"), 71}, {kw("linejoin"), 72}, {kw("linetypecont"), 73}, {kw("linetypeinitoffset"), 74},
    {kw("textscoretype"), 75}, {kw("restrtexttype"), 76}, {kw("interpolatedinterior"), 77},
    {kw("edgecap"), 78}, {kw("edgejoin"), 79}, {kw("edgetypecont"), 80}, {kw("edgetypeinitoffset"), 81},
    {kw("symbollibindex"), 82}, {kw("symbolcolr"), 83}, {kw("symbolsize"), 84}, {kw("symbolori"), 85},
    {kw("symbolattr"), 86}, {kw("stlist"), 0}, {kw("seg"), 1},
};
// The two settings at the end use 0 and 1 again, values that lineindex and linetype also have.
// Reading a keyword is not affected, because it searches by code, and the codes in the list
// differ.
static_assert(sizeof InheritanceNames / sizeof InheritanceNames[0] == 89, "87 designators and 2 settings");

// Must stay larger than the number of keywords. A search ends at a free slot, so a full index
// would make the search for an unknown word run forever. With 306 keywords, about 30 percent of
// the slots are used and runs stay short.
constexpr uint32_t HashSlots = 1024;

// The 32-bit FNV-1a hash; the multiplication wraps, which is well defined for unsigned numbers.
// The cast to uint8_t gives the same result whether char is signed or not. Building and searching
// the index must both use this function, or keywords would not be found.
uint32_t hashText(const char* s)
{
    uint32_t h = 2166136261u;
    for (; *s; ++s)
        h = (h ^ uint8_t(*s)) * 16777619u;
    return h;
}

// Open addressing over the table, built once: every token of an enumerated
// parameter is looked up.
struct KeywordIndex {
    // Holds positions in EnumKeywordTable, not keyword codes. Position 0 is a real entry, so a
    // free slot is marked with -1.
    int16_t slot[HashSlots];
    KeywordIndex()
    {
        for (int16_t& s : slot)
            s = -1;
        for (int i = 0; i < KeywordCount; ++i) {
            uint32_t h = hashText(EnumKeywordTable[i].keyword) % HashSlots;
            // When the slot is taken, the next free one is used, going round from 1023 to 0.
            // enumKeywordCode follows the same path, so the two step rules must match.
            while (slot[h] >= 0)
                h = (h + 1) % HashSlots;
            slot[h] = int16_t(i);
        }
    }
};

// Searches by code and leaves the output untouched when there is no match. A keyword that exists
// but does not belong to the kind ends here as an invalid enumeration value.
int lookupList(const ListEntry* list, int count, int code, int32_t* value)
{
    for (int i = 0; i < count; ++i) {
        if (list[i].code == code) {
            *value = list[i].value;
            return 1;
        }
    }
    return ErrInvalidEnum;
}

}  // namespace

// Finds the table-wide code of a keyword, or 0 if it is not in the table. The code says nothing
// yet about a parameter value; enumKeywordValue derives that from the kind.
int enumKeywordCode(const char* keyword)
{
    // Built when this function is first called, with the initialisation guarded by the language
    // against concurrent first calls. After that it is only read.
    static const KeywordIndex index;
    uint32_t h = hashText(keyword) % HashSlots;
    while (index.slot[h] >= 0) {
        const KeywordEntry& e = EnumKeywordTable[index.slot[h]];
        // The text must be compared even when the slot is taken, because different keywords can
        // share a slot or be pushed into a neighbouring one.
        if (std::strcmp(e.keyword, keyword) == 0)
            return e.code;
        h = (h + 1) % HashSlots;
    }
    // A free slot proves the keyword absent: had it been entered, it would have been placed here
    // at the latest.
    return 0;
}

// Turns a keyword into its value for one kind, with 1 as the success result, as the number readers
// use for one value read. For kind 33 and "up", the code is 101, the row holds 80, 53, 101, 28,
// and the value is position 2.
int enumKeywordValue(int kind, const char* keyword, int32_t* value)
{
    const int code = enumKeywordCode(keyword);
    // This test has to come before the row search. Unused positions hold 0, so an unknown keyword
    // would match the first of them: in kind 50, with two names, it would come out as value 2.
    if (code == 0)
        return ErrInvalidEnum;
    // Kinds 39 and 51 are answered from their lists before the rows are searched.
    if (kind == 39)
        return lookupList(AsfNames, int(sizeof AsfNames / sizeof AsfNames[0]), code, value);
    if (kind == 51)
        return lookupList(InheritanceNames, int(sizeof InheritanceNames / sizeof InheritanceNames[0]), code, value);
    for (const KindRow& row : KindRows) {
        if (row.kind != kind)
            continue;
        for (int position = 0; position < 9; ++position) {
            if (row.codes[position] == code) {
                *value = position;
                return 1;
            }
        }
        // The first row of the kind decides; a known keyword that is not in it, such as "left" for
        // kind 28, is invalid.
        return ErrInvalidEnum;
    }
    return ErrInvalidEnum;
}

// The reverse of enumKeywordValue, giving null for an unknown kind or a value without a name. The
// text returned is a string literal of the table, so it stays valid for the whole run and must not
// be freed.
const char* enumKeywordName(int kind, int32_t value)
{
    // Codes are searched one by one, since the hash index works from the text and cannot help in
    // this direction.
    auto keywordOf = [](int code) -> const char* {
        for (const KeywordEntry& e : EnumKeywordTable)
            if (e.code == code)
                return e.keyword;
        return nullptr;
    };
    // The first entry with the value wins. For kind 51, value 0 therefore gives "lineindex" and
    // value 1 "linetype", and the settings "stlist" and "seg" later in the list are not reached.
    auto fromList = [&](const ListEntry* list, int count) -> const char* {
        for (int i = 0; i < count; ++i)
            if (list[i].value == value)
                return keywordOf(list[i].code);
        return nullptr;
    };
    if (kind == 39)
        return fromList(AsfNames, int(sizeof AsfNames / sizeof AsfNames[0]));
    if (kind == 51)
        return fromList(InheritanceNames, int(sizeof InheritanceNames / sizeof InheritanceNames[0]));
    // The value is checked against 0 to 8 before it is used as an index, and a zero code counts as
    // no name: value 3 of kind 10, which has three names, gives null.
    for (const KindRow& row : KindRows)
        if (row.kind == kind)
            return value >= 0 && value < 9 && row.codes[value] ? keywordOf(row.codes[value]) : nullptr;
    return nullptr;
}
