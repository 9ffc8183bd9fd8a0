// Producer quirks of the metafile driver: other default colours, font
// numbering and marker types of known producers, chosen by MetafileSource.
#include <cctype>
#include <string>

#include "interpreter/records/colour_tables.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_services.h"

namespace {
// Values of the MetafileSource option. DetectProducer runs its search for 1 alone, so 0 keeps
// detection off. It can also store 6, which has no enumerator here and takes the default branch of
// the switches below.
enum MetafileSourceValue : int32_t {
    SourceSuppress = 0,
    SourceDefault = 1,
    SourceHarvard = 2,
    SourceGss = 3,
    SourceLotus = 4,
    SourceFreelance = 5,
};

// Entries 0 (background) and 1 (foreground) of the producers' tables; the
// driver uses no others.
struct ProducerTable {
    int32_t entries;
    float background[3];
    float foreground[3];
};
constexpr ProducerTable HarvardTable = {17, {1, 1, 1}, {0, 0, 0}};
constexpr ProducerTable LotusTable = {17, {1, 1, 1}, {0, 0, 0}};
constexpr ProducerTable FreelanceTable = {13, {1, 1, 1}, {0, 0, 0}};

// The table of the last detection; forgotten with every description and at
// the end of an import.
const ProducerTable* g_producerTable;

int32_t source() { return GslHost().options().MetafileSource; }

// Copies three components; the fourth element of the target keeps its value.
void take(const float from[3], float to[4])
{
    for (int i = 0; i < 3; ++i)
        to[i] = from[i];
}
}

void ForgetProducerColourTable() { g_producerTable = nullptr; }

// Replaces the option just while it still holds SourceDefault, so a producer set by the host or
// found in an earlier description stays.
void DetectProducer(const char* description)
{
    ForgetProducerColourTable();
    if (source() != SourceDefault || !description)
        return;
    std::string text(description);
    // toupper takes unsigned char values; a negative char would be undefined behaviour.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    static const struct {
        const char* word;
        int32_t value;
    } producers[] = {{"FREELANCE", 5}, {"LOTUS", 4}, {"COREL", 6}, {"HARVARD", 2}, {"GSS", 3}};
    // The first word found wins, so the order of the list matters: a text with both of its first
    // two words gives 5, not 4.
    for (const auto& p : producers) {
        if (text.find(p.word) != std::string::npos) {
            GslHost().options().MetafileSource = p.value;
            return;
        }
    }
}

// Fills the record from the producer's table, or with black on white for other sources. In that
// second case maxColourCount is not written, so the caller's value stays, and paletteFlag is 0
// instead of 1.
void ProducerDefaultTables(ProducerColourRecord* record)
{
    const ProducerTable* table = nullptr;
    switch (source()) {
    case SourceHarvard:
    case SourceGss:
        table = &HarvardTable;
        break;
    case SourceLotus:
        table = &LotusTable;
        break;
    case SourceFreelance:
        table = &FreelanceTable;
        break;
    default:
        break;
    }
    g_producerTable = table;
    if (table) {
        take(table->foreground, record->foreground);
        take(table->background, record->background);
        record->maxColourCount = table->entries;
        record->indexFlag = 0;
        record->componentFlag = 1;
        record->paletteFlag = 1;
        return;
    }
    static const float black[3] = {0, 0, 0};
    static const float white[3] = {1, 1, 1};
    take(black, record->foreground);
    take(white, record->background);
    record->indexFlag = 0;
    record->componentFlag = 1;
    record->paletteFlag = 0;
}

int GSLinqProducerDefaults(void*, int, ProducerColourRecord* record, int* status)
{
    if (status)
        *status = 0;
    if (record)
        ProducerDefaultTables(record);
    return 0;
}

// Returns 0 when the source has no numbering of its own. Otherwise fonts 1 to 8 index the row and
// other numbers give 6: font 2 becomes 7 in the first row and 6 in the second.
int32_t ProducerFontIndex(int32_t cgmFont)
{
    static const int32_t lotus[] = {5, 7, 6, 8, 9, 11, 10, 12};
    static const int32_t harvard[] = {5, 6, 7, 9, 10, 11, 15, 15};
    const int32_t* row;
    switch (source()) {
    case SourceLotus:
    case SourceFreelance:
        row = lotus;
        break;
    case SourceHarvard:
    case SourceGss:
        row = harvard;
        break;
    default:
        return 0;
    }
    return cgmFont >= 1 && cgmFont <= 8 ? row[cgmFont - 1] : 6;
}

// Shifts the type in place, 3 to 33 or to 13, so a second call on the same variable shifts it
// again.
int GSLproducerMarkerType(void*, int32_t* type, int* status)
{
    if (status)
        *status = 0;
    if (!type)
        return 0;
    if (source() == SourceLotus)
        *type += 30;
    else if (source() == SourceFreelance)
        *type += 10;
    return 0;
}
