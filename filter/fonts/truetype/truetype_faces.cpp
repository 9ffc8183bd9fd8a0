/*
 * Constant table of the TrueType face that replaces each PostScript core font, with its width
 * table and font-box metrics. A row is found by position, not by name, so the order here must
 * match the font table's row numbers 0 to 16.
 */
#include "fonts/truetype/truetype_faces.h"

// HERSHEY, row 4, has null face and widths, so test face before using the other fields. Alias rows
// such as TIMES and TIMESROMAN share one width table and the same metrics.
const TrueTypeFace TrueTypeFaceTable[TrueTypeFaceRows] = {
    {"COURIER", "Courier New", 400, 0, CourierWidths, -250, 805, 562},
    {"COURIERBOLD", "Courier New", 700, 0, CourierBoldWidths, -250, 801, 562},
    {"COURIERITALIC", "Courier New", 400, 1, CourierItalicWidths, -250, 805, 562},
    {"COURIERBOLDITALIC", "Courier New", 700, 1, CourierBoldItalicWidths, -250, 801, 562},
    {"HERSHEY", nullptr, 400, 0, nullptr, 0, 0, 0},
    {"HELVETICA", "Arial", 400, 0, HelveticaWidths, -225, 931, 718},
    {"HELVETICABOLD", "Arial", 700, 0, HelveticaBoldWidths, -228, 962, 718},
    {"HELVETICABOLDITALIC", "Arial", 700, 1, HelveticaBoldItalicWidths, -228, 962, 718},
    {"HELVETICABOLDOBLIQUE", "Arial", 700, 1, HelveticaBoldItalicWidths, -228, 962, 718},
    {"HELVETICAITALIC", "Arial", 400, 1, HelveticaItalicWidths, -225, 931, 718},
    {"HELVETICAOBLIQUE", "Arial", 400, 0, HelveticaItalicWidths, -225, 931, 718},
    {"TIMES", "Times New Roman", 400, 0, TimesWidths, -218, 898, 662},
    {"TIMESROMAN", "Times New Roman", 400, 0, TimesWidths, -218, 898, 662},
    {"TIMESBOLD", "Times New Roman", 700, 0, TimesBoldWidths, -218, 935, 676},
    {"TIMESBOLDITALIC", "Times New Roman", 700, 1, TimesBoldItalicWidths, -218, 921, 669},
    {"TIMESITALIC", "Times New Roman", 400, 1, TimesItalicWidths, -217, 883, 653},
    {"SYMBOL", "Symbol", 400, 0, SymbolWidths, -293, 1010, 718},
};
