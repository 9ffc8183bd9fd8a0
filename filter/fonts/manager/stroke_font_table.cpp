/*
 * Keeps one list of the 40 fonts and serves it in two row orders, one for each configuration of
 * the library. The list is a compile-time constant whose entries carry their row in both orders.
 * The first lookup of either kind builds two arrays of pointers into the list, and later lookups
 * just index them. The references handed out lead into static storage, so they stay valid for the
 * whole run and need no release.
 */
#include "fonts/manager/stroke_font_table.h"

namespace {
// The two numbers place the entry in single-file order and in compound-file order. They differ for
// single rows 11 to 19 and agree elsewhere.
struct Entry {
    StrokeFontDefinition font;
    int singleRow, compoundRow;
};

// Each column of row numbers must hold 0 to 39 exactly once: a number given twice would overwrite
// one font in orders() and leave another row null. OCRB, for instance, is row 11 for single files
// and row 18 for the compound file.
constexpr Entry Table[StrokeFontRows] = {
    {{"COURIER", "cour.fnt", "cour.fnt", OutlineKind}, 0, 0},
    {{"COURIERBOLD", "courb.fnt", "courb.fnt", OutlineKind}, 1, 1},
    {{"COURIERITALIC", "couri.fnt", "couri.fnt", OutlineKind}, 2, 2},
    {{"COURIERBOLDITALIC", "courbi.fnt", "courbi.fnt", OutlineKind}, 3, 3},
    {{"HERSHEY", "h12.fnt", "h12.fnt", StrokeKind}, 4, 4},
    {{"HELVETICA", "helv.fnt", "helv.fnt", OutlineKind}, 5, 5},
    {{"HELVETICABOLD", "helvb.fnt", "helvb.fnt", OutlineKind}, 6, 6},
    {{"HELVETICABOLDITALIC", "helvbi.fnt", "helvbi.fnt", OutlineKind}, 7, 7},
    {{"HELVETICABOLDOBLIQUE", "helvbi.fnt", "helvbi.fnt", OutlineKind}, 8, 8},
    {{"HELVETICAITALIC", "helvi.fnt", "helvi.fnt", OutlineKind}, 9, 9},
    {{"HELVETICAOBLIQUE", "helvi.fnt", "helvi.fnt", OutlineKind}, 10, 10},
    {{"OCRB", "ocr2.fnt", "ocr2.fnt", OutlineKind}, 11, 18},
    {{"OCR2", "ocr2.fnt", "ocr2.fnt", OutlineKind}, 12, 19},
    {{"OCRBATA", "ocrbata.fnt", "ocrbata.fnt", OutlineKind}, 13, 17},
    {{"TIMES", "time.fnt", "time.fnt", OutlineKind}, 14, 11},
    {{"TIMESROMAN", "time.fnt", "time.fnt", OutlineKind}, 15, 12},
    {{"TIMESBOLD", "timeb.fnt", "timeb.fnt", OutlineKind}, 16, 13},
    {{"TIMESBOLDITALIC", "timebi.fnt", "timebi.fnt", OutlineKind}, 17, 14},
    {{"TIMESITALIC", "timei.fnt", "timei.fnt", OutlineKind}, 18, 15},
    {{"SYMBOL", "symb.fnt", "symb.fnt", OutlineKind}, 19, 16},
    {{"HERSHEYCARTOGRAPHICGREEK", "h03.fnt", "h03.FNT", StrokeKind}, 20, 20},
    {{"HERSHEYCARTOGRAPHICROMAN", "h02.fnt", "h02.fnt", StrokeKind}, 21, 21},
    {{"HERSHEYCOMPLEXCYRILLIC", "h11.fnt", "h11.fnt", StrokeKind}, 22, 22},
    {{"HERSHEYCOMPLEXGREEK", "h08.fnt", "h08.fnt", StrokeKind}, 23, 23},
    {{"HERSHEYCOMPLEXITALIC", "h10.fnt", "h10.fnt", StrokeKind}, 24, 24},
    {{"HERSHEYCOMPLEXROMAN", "h07.fnt", "h07.fnt", StrokeKind}, 25, 25},
    {{"HERSHEYCOMPLEXSCRIPT", "h09.fnt", "h09.fnt", StrokeKind}, 26, 26},
    {{"HERSHEYDUPLEXROMAN", "h12.fnt", "h12.fnt", StrokeKind}, 27, 27},
    {{"HERSHEYGOTHICENGLISH", "h16.fnt", "h16.fnt", StrokeKind}, 28, 28},
    {{"HERSHEYGOTHICGERMAN", "h15.fnt", "h15.fnt", StrokeKind}, 29, 29},
    {{"HERSHEYGOTHICITALIAN", "h17.fnt", "h17.fnt", StrokeKind}, 30, 30},
    {{"HERSHEYSIMPLEXGREEK", "h05.fnt", "h05.fnt", StrokeKind}, 31, 31},
    {{"HERSHEYSIMPLEXROMAN", "h04.fnt", "h04.fnt", StrokeKind}, 32, 32},
    {{"HERSHEYSIMPLEXSCRIPT", "h06.fnt", "h06.fnt", StrokeKind}, 33, 33},
    {{"HERSHEYTRIPLEXITALIC", "h14.fnt", "h14.fnt", StrokeKind}, 34, 34},
    {{"HERSHEYTRIPLEXROMAN", "h13.fnt", "h13.fnt", StrokeKind}, 35, 35},
    {{"HERSHEYMATHSYMBOLS", "h18.fnt", "h18.fnt", StrokeKind}, 36, 36},
    {{"HERSHEYSYMBOLSET1", "h19.fnt", "h19.fnt", StrokeKind}, 37, 37},
    {{"HERSHEYSYMBOLSET2", "h20.fnt", "h20.fnt", StrokeKind}, 38, 38},
    {{"NCARMONOSPACED STICK", "h01.fnt", "h01.fnt", StrokeKind}, 39, 39},
};

struct Orders {
    const StrokeFontDefinition* single[StrokeFontRows];
    const StrokeFontDefinition* compound[StrokeFontRows];
};

const Orders& orders()
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together.
    static const Orders o = [] {
        Orders made{};
        for (const Entry& e : Table) {
            made.single[e.singleRow] = &e.font;
            made.compound[e.compoundRow] = &e.font;
        }
        return made;
    }();
    return o;
}
}

// The row is used as an index without a check, so callers must keep it within 0 to 39.
const StrokeFontDefinition& singleFileRow(int row) { return *orders().single[row]; }
const StrokeFontDefinition& compoundFileRow(int row) { return *orders().compound[row]; }
