/*
 * Translates between the ways a metafile element is identified: clear-text keyword, class and id
 * pair, and internal code, and turns codes into readable names. A keyword is found through a hash
 * index that yields its pair and code together; a pair is converted by arithmetic, except where
 * the current clear-text element already knows its exact code. The numbering is held in three
 * places, the keyword table, the long names and the offsets in mapPair, so a new element must be
 * entered consistently in all of them. The hash index is built on the first keyword lookup and
 * only read afterwards, while the conversion of a pair depends on the interpreter context at the
 * time of the call.
 */
#include "interpreter/records/element_codes.h"

#include <cstring>

#include "interpreter/records/interpreter_context.h"

// A row gives keyword, class, id and code. Rows run in code order from 1, so code c sits at index
// c - 1 up to 186; the last row breaks the pattern with code 701. Code 0 has no row, because no
// keyword leads to it. Incremental forms repeat their base element's pair with the next code: LINE
// is 4, 1, 82 and INCRLINE is 4, 1, 83.
const ElementNameEntry ElementNameTable[ElementCodeCount] = {
    {"BEGMF", 0, 1, 1},
    {"ENDMF", 0, 2, 2},
    {"BEGPIC", 0, 3, 3},
    {"BEGPICBODY", 0, 4, 4},
    {"ENDPIC", 0, 5, 5},
    {"BEGSEG", 0, 6, 6},
    {"ENDSEG", 0, 7, 7},
    {"BEGFIGURE", 0, 8, 8},
    {"ENDFIGURE", 0, 9, 9},
    {"BEGPROTREGION", 0, 13, 10},
    {"ENDPROTREGION", 0, 14, 11},
    {"BEGCOMPOLINE", 0, 15, 12},
    {"ENDCOMPOLINE", 0, 16, 13},
    {"BEGCOMPOTEXTPATH", 0, 17, 14},
    {"ENDCOMPOTEXTPATH", 0, 18, 15},
    {"BEGTILEARRAY", 0, 19, 16},
    {"ENDTILEARRAY", 0, 20, 17},
    {"BEGAPS", 0, 21, 18},
    {"BEGAPSBODY", 0, 22, 19},
    {"ENDAPS", 0, 23, 20},
    {"MFVERSION", 1, 1, 21},
    {"MFDESC", 1, 2, 22},
    {"VDCTYPE", 1, 3, 23},
    {"INTEGERPREC", 1, 4, 24},
    {"REALPREC", 1, 5, 25},
    {"INDEXPREC", 1, 6, 26},
    {"COLRPREC", 1, 7, 27},
    {"COLRINDEXPREC", 1, 8, 28},
    {"MAXCOLRINDEX", 1, 9, 29},
    {"COLRVALUEEXT", 1, 10, 30},
    {"MFELEMLIST", 1, 11, 31},
    {"BEGMFDEFAULTS", 1, 12, 32},
    {"ENDMFDEFAULTS", 1, 0, 33},
    {"FONTLIST", 1, 13, 34},
    {"CHARSETLIST", 1, 14, 35},
    {"CHARCODING", 1, 15, 36},
    {"NAMEPREC", 1, 16, 37},
    {"MAXVDCEXT", 1, 17, 38},
    {"SEGPRIEXT", 1, 18, 39},
    {"COLRMODEL", 1, 19, 40},
    {"COLRCALIB", 1, 20, 41},
    {"FONTPROP", 1, 21, 42},
    {"GLYPHMAP", 1, 22, 43},
    {"SYMBOLLIBLIST", 1, 23, 44},
    {"PICDIR", 1, 24, 45},
    {"SCALEMODE", 2, 1, 46},
    {"COLRMODE", 2, 2, 47},
    {"LINEWIDTHMODE", 2, 3, 48},
    {"MARKERSIZEMODE", 2, 4, 49},
    {"EDGEWIDTHMODE", 2, 5, 50},
    {"VDCEXT", 2, 6, 51},
    {"BACKCOLR", 2, 7, 52},
    {"DEVVP", 2, 8, 53},
    {"DEVVPMODE", 2, 9, 54},
    {"DEVVPMAP", 2, 10, 55},
    {"LINEREP", 2, 11, 56},
    {"MARKERREP", 2, 12, 57},
    {"TEXTREP", 2, 13, 58},
    {"FILLREP", 2, 14, 59},
    {"EDGEREP", 2, 15, 60},
    {"INTSTYLEMODE", 2, 16, 61},
    {"LINEEDGETYPEDEF", 2, 17, 62},
    {"HATCHSTYLEDEF", 2, 18, 63},
    {"GEOPATDEF", 2, 19, 64},
    {"APSDIR", 2, 20, 65},
    {"VDCINTEGERPREC", 3, 1, 66},
    {"VDCREALPREC", 3, 2, 67},
    {"AUXCOLR", 3, 3, 68},
    {"TRANSPARENCY", 3, 4, 69},
    {"CLIPRECT", 3, 5, 70},
    {"CLIP", 3, 6, 71},
    {"LINECLIPMODE", 3, 7, 72},
    {"MARKERCLIPMODE", 3, 8, 73},
    {"EDGECLIPMODE", 3, 9, 74},
    {"NEWREGION", 3, 10, 75},
    {"SAVEPRIMCONT", 3, 11, 76},
    {"RESPRIMCONT", 3, 12, 77},
    {"PROTREGION", 3, 17, 78},
    {"GENTEXTPATHMODE", 3, 18, 79},
    {"MITRELIMIT", 3, 19, 80},
    {"TRANSPCELLCOLR", 3, 20, 81},
    {"LINE", 4, 1, 82},
    {"INCRLINE", 4, 1, 83},
    {"DISJTLINE", 4, 2, 84},
    {"INCRDISJTLINE", 4, 2, 85},
    {"MARKER", 4, 3, 86},
    {"INCRMARKER", 4, 3, 87},
    {"TEXT", 4, 4, 88},
    {"RESTRTEXT", 4, 5, 89},
    {"APNDTEXT", 4, 6, 90},
    {"POLYGON", 4, 7, 91},
    {"INCRPOLYGON", 4, 7, 92},
    {"POLYGONSET", 4, 8, 93},
    {"INCRPOLYGONSET", 4, 8, 94},
    {"CELLARRAY", 4, 9, 95},
    {"GDP", 4, 10, 96},
    {"RECT", 4, 11, 97},
    {"CIRCLE", 4, 12, 98},
    {"ARC3PT", 4, 13, 99},
    {"ARC3PTCLOSE", 4, 14, 100},
    {"ARCCTR", 4, 15, 101},
    {"ARCCTRCLOSE", 4, 16, 102},
    {"ELLIPSE", 4, 17, 103},
    {"ELLIPARC", 4, 18, 104},
    {"ELLIPARCCLOSE", 4, 19, 105},
    {"ARCCTRREV", 4, 20, 106},
    {"CONNEDGE", 4, 21, 107},
    {"HYPERBARC", 4, 22, 108},
    {"PARABARC", 4, 23, 109},
    {"NUB", 4, 24, 110},
    {"NURB", 4, 25, 111},
    {"POLYBEZIER", 4, 26, 112},
    {"SYMBOL", 4, 27, 113},
    {"INCRSYMBOL", 4, 27, 114},
    {"BITONALTILE", 4, 28, 115},
    {"TILE", 4, 29, 116},
    {"LINEINDEX", 5, 1, 117},
    {"LINETYPE", 5, 2, 118},
    {"LINEWIDTH", 5, 3, 119},
    {"LINECOLR", 5, 4, 120},
    {"MARKERINDEX", 5, 5, 121},
    {"MARKERTYPE", 5, 6, 122},
    {"MARKERSIZE", 5, 7, 123},
    {"MARKERCOLR", 5, 8, 124},
    {"TEXTINDEX", 5, 9, 125},
    {"TEXTFONTINDEX", 5, 10, 126},
    {"TEXTPREC", 5, 11, 127},
    {"CHAREXPAN", 5, 12, 128},
    {"CHARSPACE", 5, 13, 129},
    {"TEXTCOLR", 5, 14, 130},
    {"CHARHEIGHT", 5, 15, 131},
    {"CHARORI", 5, 16, 132},
    {"TEXTPATH", 5, 17, 133},
    {"TEXTALIGN", 5, 18, 134},
    {"CHARSETINDEX", 5, 19, 135},
    {"ALTCHARSETINDEX", 5, 20, 136},
    {"FILLINDEX", 5, 21, 137},
    {"INTSTYLE", 5, 22, 138},
    {"FILLCOLR", 5, 23, 139},
    {"HATCHINDEX", 5, 24, 140},
    {"PATINDEX", 5, 25, 141},
    {"EDGEINDEX", 5, 26, 142},
    {"EDGETYPE", 5, 27, 143},
    {"EDGEWIDTH", 5, 28, 144},
    {"EDGECOLR", 5, 29, 145},
    {"EDGEVIS", 5, 30, 146},
    {"FILLREFPT", 5, 31, 147},
    {"PATTABLE", 5, 32, 148},
    {"PATSIZE", 5, 33, 149},
    {"COLRTABLE", 5, 34, 150},
    {"ASF", 5, 35, 151},
    {"PICKID", 5, 36, 152},
    {"LINECAP", 5, 37, 153},
    {"LINEJOIN", 5, 38, 154},
    {"LINETYPECONT", 5, 39, 155},
    {"LINETYPEINITOFFSET", 5, 40, 156},
    {"TEXTSCORETYPE", 5, 41, 157},
    {"RESTRTEXTTYPE", 5, 42, 158},
    {"INTERPINT", 5, 43, 159},
    {"EDGECAP", 5, 44, 160},
    {"EDGEJOIN", 5, 45, 161},
    {"EDGETYPECONT", 5, 46, 162},
    {"EDGETYPEINITOFFSET", 5, 47, 163},
    {"SYMBOLLIBINDEX", 5, 48, 164},
    {"SYMBOLCOLR", 5, 49, 165},
    {"SYMBOLSIZE", 5, 50, 166},
    {"SYMBOLORI", 5, 51, 167},
    {"ESCAPE", 6, 1, 168},
    {"DOMAINRING", 6, 2, 169},
    {"MESSAGE", 7, 1, 170},
    {"APPLDATA", 7, 2, 171},
    {"COPYSEG", 8, 1, 172},
    {"INHFILTER", 8, 2, 173},
    {"CLIPINH", 8, 3, 174},
    {"SEGTRAN", 8, 4, 175},
    {"SEGHIGHL", 8, 5, 176},
    {"SEGDISPPRI", 8, 6, 177},
    {"SEGPICKPRI", 8, 7, 178},
    {"APSATTR", 9, 1, 179},
    {"DRAWINGSET", -1, 0, 180},
    {"DRAWINGPLUS", -1, 1, 181},
    {"VERSION2", -1, 2, 182},
    {"EXTDPRIM", -1, 3, 183},
    {"VERSION2GKSM", -1, 4, 184},
    {"VERSION3", -1, 5, 185},
    {"VERSION4", -1, 6, 186},
    {"DASHCAP", -2, 0, 701},
};

// Indexed directly by code, starting at 0, so it is offset by one from the keyword table:
// "POLYLINE" is entry 82 here, while LINE is row 81 there. A string inserted or dropped in the
// middle would misname the codes after it.
const char* const ElementLongNames[ElementCodeCount] = {
    "NOOP",
    "BEGIN METAFILE",
    "END METAFILE",
    "BEGIN PICTURE",
    "BEGIN PICTURE BODY",
    "END PICTURE",
    "BEGIN SEGMENT",
    "END SEGMENT",
    "BEGIN FIGURE",
    "END FIGURE",
    "BEGIN PROTECTION REGION",
    "END PROTECTION REGION",
    "BEGIN COMPOUND LINE",
    "END COMPOUND LINE",
    "BEGIN COMPOUND TEXT PATH",
    "END COMPOUND TEXT PATH",
    "BEGIN TILE ARRAY",
    "END TILE ARRAY",
    "BEGIN APPLICATION STRUCTURE",
    "BEGIN APPLICATION STRUCTURE BODY",
    "END APPLICATION STRUCTURE",
    "METAFILE VERSION",
    "METAFILE DESCRIPTION",
    "VDC TYPE",
    "INTEGER PRECISION",
    "REAL PRECISION",
    "INDEX PRECISION",
    "COLOUR PRECISION",
    "COLOUR INDEX PRECISION",
    "MAXIMUM COLOUR INDEX",
    "COLOUR VALUE EXTENT",
    "METAFILE ELEMENT LIST",
    "METAFILE DEFAULTS REPLACEMENT",
    "END METAFILE DEFAULTS REPLACEMENT",
    "FONT LIST",
    "CHARACTER SET LIST",
    "CHARACTER CODING ANNOUNCER",
    "NAME PRECISION",
    "MAXIMUM VDC EXTENT",
    "SEGMENT PRIORITY EXTENT",
    "COLOUR MODEL",
    "COLOUR CALIBRATION",
    "FONT PROPERTIES",
    "GLYPH MAPPING",
    "SYMBOL LIBRARY LIST",
    "PICTURE DIRECTORY",
    "SCALING MODE",
    "COLOUR SELECTION MODE",
    "LINE WIDTH SPECIFICATION MODE",
    "MARKER SIZE SPECIFICATION MODE",
    "EDGE WIDTH SPECIFICATION MODE",
    "VDC EXTENT",
    "BACKGROUND COLOUR",
    "DEVICE VIEWPORT",
    "DEVICE VIEWPORT SPECIFICATION MODE",
    "DEVICE VIEWPORT MAPPING",
    "LINE REPRESENTATION",
    "MARKER REPRESENTATION",
    "TEXT REPRESENTATION",
    "FILL REPRESENTATION",
    "EDGE REPRESENTATION",
    "INTERIOR STYLE SPECIFICATION MODE",
    "LINE AND EDGE TYPE DEFINITION",
    "HATCH STYLE DEFINITION",
    "GEOMETRIC PATTERN DEFINITION",
    "APPLICATION STRUCTURE DIRECTORY",
    "VDC INTEGER PRECISION",
    "VDC REAL PRECISION",
    "AUXILIARY COLOUR",
    "TRANSPARENCY",
    "CLIP RECTANGLE",
    "CLIP INDICATOR",
    "LINE CLIPPING MODE",
    "MARKER CLIPPING MODE",
    "EDGE CLIPPING MODE",
    "NEW REGION",
    "SAVE PRIMITIVE CONTEXT",
    "RESTORE PRIMITIVE CONTEXT",
    "PROTECTION REGION INDICATOR",
    "GENERALIZED TEXT PATH MODE",
    "MITRE LIMIT",
    "TRANSPARENT CELL COLOUR",
    "POLYLINE",
    "INCREMENTAL POLYLINE",
    "DISJOINT POLYLINE",
    "INCREMENTAL DISJOINT POLYLINE",
    "POLYMARKER",
    "INCREMENTAL POLYMARKER",
    "TEXT",
    "RESTRICTED TEXT",
    "APPEND TEXT",
    "POLYGON",
    "INCREMENTAL POLYGON",
    "POLYGON SET",
    "INCREMENTAL POLYGON SET",
    "CELL ARRAY",
    "GENERALIZED DRAWING PRIMITIVE",
    "RECTANGLE",
    "CIRCLE",
    "CIRCULAR ARC 3 POINT",
    "CIRCULAR ARC 3 POINT CLOSE",
    "CIRCULAR ARC CENTRE",
    "CIRCULAR ARC CENTRE CLOSE",
    "ELLIPSE",
    "ELLIPTICAL ARC",
    "ELLIPTICAL ARC CLOSE",
    "CIRCULAR ARC CENTRE REVERSED",
    "CONNECTING EDGE",
    "HYPERBOLIC ARC",
    "PARABOLIC ARC",
    "NON-UNIFORM B-SPLINE",
    "NON-UNIFORM RATIONAL B-SPLINE",
    "POLYBEZIER",
    "POLYSYMBOL",
    "INCREMENTAL POLYSYMBOL",
    "BITONAL TILE",
    "TILE",
    "LINE BUNDLE INDEX",
    "LINE TYPE",
    "LINE WIDTH",
    "LINE COLOUR",
    "MARKER BUNDLE INDEX",
    "MARKER TYPE",
    "MARKER SIZE",
    "MARKER COLOUR",
    "TEXT BUNDLE INDEX",
    "TEXT FONT INDEX",
    "TEXT PRECISION",
    "CHARACTER EXPANSION FACTOR",
    "CHARACTER SPACING",
    "TEXT COLOUR",
    "CHARACTER HEIGHT",
    "CHARACTER ORIENTATION",
    "TEXT PATH",
    "TEXT ALIGNMENT",
    "CHARACTER SET INDEX",
    "ALTERNATE CHARACTER SET INDEX",
    "FILL BUNDLE INDEX",
    "INTERIOR STYLE",
    "FILL COLOUR",
    "HATCH INDEX",
    "PATTERN INDEX",
    "EDGE BUNDLE INDEX",
    "EDGE TYPE",
    "EDGE WIDTH",
    "EDGE COLOUR",
    "EDGE VISIBILITY",
    "FILL REFERENCE POINT",
    "PATTERN TABLE",
    "PATTERN SIZE",
    "COLOUR TABLE",
    "ASPECT SOURCE FLAGS",
    "PICK IDENTIFIER",
    "LINE CAP",
    "LINE JOIN",
    "LINE TYPE CONTINUATION",
    "LINE TYPE INITIAL OFFSET",
    "TEXT SCORE TYPE",
    "RESTRICTED TEXT TYPE",
    "INTERPOLATED INTERIOR",
    "EDGE CAP",
    "EDGE JOIN",
    "EDGE TYPE CONTINUATION",
    "EDGE TYPE INITIAL OFFSET",
    "SYMBOL LIBRARY INDEX",
    "SYMBOL COLOUR",
    "SYMBOL SIZE",
    "SYMBOL ORIENTATION",
    "ESCAPE",
    "DOMAIN RING",
    "MESSAGE",
    "APPLICATION DATA",
    "COPY SEGMENT",
    "INHERITANCE FILTER",
    "CLIP INHERITANCE",
    "SEGMENT TRANSFORMATION",
    "SEGMENT HIGHLIGHTING",
    "SEGMENT DISPLAY PRIORITY",
    "SEGMENT PICK PRIORITY",
    "APPLICATION STRUCTURE ATTRIBUTE",
    "DRAWING SET",
    "DRAWING-PLUS-CONTROL SET",
    "VERSION-2 SET",
    "EXTENDED-PRIMITIVES SET",
    "VERSION-2-GKSM SET",
    "VERSION-3 SET",
    "VERSION-4 SET",
};

namespace {
// Relies on codes rising in step with ids inside a class, so a range needs just one offset; a new
// offset starts where ids have a gap or a code has no id of its own. The casts assume that the
// enumerators have the values in the keyword table's code column. An incremental form cannot come
// out of here, as its pair yields the base element.
ElementCode mapPair(int cls, int id, bool binary)
{
    switch (cls) {
    case 0:
        if (id >= 1 && id <= 9) return ElementCode(id);
        // Ids 10 to 12 have no element, so the codes close the gap: 13 becomes 10 and 23 becomes
        // 20.
        if (id >= 13 && id <= 23) return ElementCode(id - 3);
        // The pair 0, 0 is a no-op in the binary encoding alone; otherwise it falls through to
        // EC_UNKNOWN.
        if (id == 0 && binary) return EC_NOOP;
        break;
    case 1:
        // This element has id 0 but code 33, in the middle of the class. That is why the offset
        // below changes from 20 to 21: id 12 gives 32 and id 13 gives 34.
        if (id == 0) return EC_ENDMFDEFAULTS;
        if (id >= 1 && id <= 12) return ElementCode(id + 20);
        if (id >= 13 && id <= 24) return ElementCode(id + 21);
        break;
    case 2:
        // Id 1 gives 46 and id 20 gives 65.
        if (id >= 1 && id <= 20) return ElementCode(id + 45);
        break;
    case 3:
        if (id >= 1 && id <= 12) return ElementCode(id + 65);
        // Ids 13 to 16 are unassigned, so id 17 continues at 78, right after the 77 of id 12.
        if (id >= 17 && id <= 20) return ElementCode(id + 61);
        break;
    case 4:
        // These three have an incremental twin on the following code, hence the step of two: ids
        // 1, 2 and 3 give 82, 84 and 86, leaving 83, 85 and 87 to the twins.
        if (id >= 1 && id <= 3) return ElementCode(2 * id + 80);
        // No twins here, so the codes are consecutive again: 4 gives 88 and 6 gives 90.
        if (id >= 4 && id <= 6) return ElementCode(id + 84);
        // The two polygon elements have twins as well, at 92 and 94, so neither offset around them
        // fits.
        if (id == 7) return EC_POLYGON;
        if (id == 8) return EC_POLYGONSET;
        // Id 9 gives 95 and id 27 gives 113. Code 114 belongs to the incremental symbol, which
        // shares id 27, so ids 28 and 29 need an offset one higher.
        if (id >= 9 && id <= 27) return ElementCode(id + 86);
        if (id == 28 || id == 29) return ElementCode(id + 87);
        break;
    case 5:
        // The longest unbroken run: id 1 gives 117 and id 51 gives 167.
        if (id >= 1 && id <= 51) return ElementCode(id + 116);
        break;
    case 6:
        if (id == 1) return EC_ESCAPE;
        if (id == 2) return EC_DOMAINRING;
        break;
    case 7:
        if (id == 1 || id == 2) return ElementCode(id + 169);
        break;
    case 8:
        if (id >= 1 && id <= 7) return ElementCode(id + 171);
        break;
    case 9:
        if (id == 1) return EC_APSATTR;
        break;
    case 15:
        // This pair has no row in the keyword table, so its code is reached from a class and id
        // but not from a keyword.
        if (id == 127) return EC_CLASS15_127;
        break;
    case -1:
        // The named element sets, whose ids start at 0 rather than 1: 0 gives 180 and 6 gives 186.
        if (id >= 0 && id <= 6) return ElementCode(id + 180);
        break;
    }
    // Reached by unlisted classes and by ids that fall in a gap, such as 0, 10. Class -2, used by
    // the last keyword row, ends here too.
    return EC_UNKNOWN;
}
}

// The answer depends on the current element. While a clear-text INCRLINE is current with its code
// 83, the pair 4, 1 returns 83; with another element current, or in another encoding, the same
// pair returns 82.
ElementCode elementCodeOf(int cls, int id)
{
    const InterpreterContext* ctx = currentContext();
    // Without a context the binary rules apply, so the pair 0, 0 still resolves to the no-op.
    int encoding = ctx ? ctx->encoding : EncodingBinary;
    // Clear text: the incremental forms share their base element's pair and
    // keep the code their keyword gave.
    if (ctx && encoding == EncodingClearText && cls == ctx->element.cls && id == ctx->element.id)
        return ctx->element.code;
    return mapPair(cls, id, encoding == EncodingBinary);
}

namespace {
// A power of two, so taking the remainder keeps the low nine bits of the hash.
constexpr uint32_t NameSlots = 512;

// The 32-bit FNV-1a hash. Building and searching the index must both use it, or a stored keyword
// would be sought along the wrong run of slots.
uint32_t hashName(const char* s)
{
    uint32_t h = 2166136261u;
    // The cast to uint8_t makes the result the same whether char is signed or not. The
    // multiplication wraps modulo 2^32, which is well defined for unsigned values.
    for (; *s; ++s)
        h = (h ^ uint8_t(*s)) * 16777619u;
    return h;
}

// Open addressing over the name table, built once: every clear-text
// element header is looked up.
struct ElementNameIndex {
    // Holds row numbers of ElementNameTable, with -1 for a free slot.
    int16_t slot[NameSlots];
    ElementNameIndex()
    {
        // With fewer than half the slots in use, the probing loops here and in lookupElementName
        // are certain to meet a free slot and stop. The bound also keeps row numbers well within
        // int16_t.
        static_assert(ElementCodeCount < NameSlots / 2, "the index stays sparse");
        // Has to come before the insertions, which take a negative value as the sign of a free
        // slot; the array is not initialised otherwise.
        for (int16_t& s : slot)
            s = -1;
        for (int i = 0; i < ElementCodeCount; ++i) {
            // The array is sized by ElementCodeCount, and rows beyond its initialisers would be
            // zeroed. Hashing their null keyword would dereference it.
            if (!ElementNameTable[i].keyword)
                continue;
            uint32_t h = hashName(ElementNameTable[i].keyword) % NameSlots;
            // On a collision the row goes into the next free slot, wrapping from 511 to 0. The
            // search walks the same way, and since nothing is ever removed, a free slot proves
            // that a keyword is absent.
            while (slot[h] >= 0)
                h = (h + 1) % NameSlots;
            slot[h] = int16_t(i);
        }
    }
};
}  // namespace

// Returns 1 and fills all three outputs on a match; otherwise returns 0 and leaves them untouched,
// so callers must check the result before reading them. The keyword must be a terminated string in
// upper case like the table's, since the comparison is exact.
int lookupElementName(const char* keyword, int* cls, int* id, int* code)
{
    // A function-local static is constructed on the first call, and the language makes that
    // construction safe against concurrent first calls.
    static const ElementNameIndex index;
    for (uint32_t h = hashName(keyword) % NameSlots; index.slot[h] >= 0; h = (h + 1) % NameSlots) {
        const ElementNameEntry& e = ElementNameTable[index.slot[h]];
        // Different keywords can share a slot run, so the text itself decides; on a mismatch the
        // loop probes on.
        if (std::strcmp(e.keyword, keyword) == 0) {
            *cls = e.cls;
            *id = e.id;
            *code = e.code;
            return 1;
        }
    }
    return 0;
}

// Takes an internal code, not a class or id. The returned string is static and must not be freed.
const char* elementLongName(int code)
{
    // Codes can lie outside the names: DASHCAP's 701 is beyond the array, whose size the index's
    // assertion keeps below 256, so it gets null. Callers must be ready for that before printing
    // the result.
    if (code < 0 || code >= ElementCodeCount)
        return nullptr;
    return ElementLongNames[code];
}
