// Writes the metafile target's own seeds: small pictures of the elements and
// modes real files seldom carry (every primitive and curve, every interior
// and colour model, segments copied under clip inheritance, structures with
// their regions, tile arrays, escapes, real VDC, descriptors), each binary and,
// where the writer knows every element, as its clear-text twin; a few in the
// character encoding and clear text written here, for the elements the
// writer does not know.
//   metafile_seeds <output folder> <raster fixture folder>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "character_builder.h"
#include "clear_text_writer.h"
#include "tile_array_writer.h"

namespace {
using Bytes = BinaryCgm::Bytes;

// Parameters at the default precisions: 16-bit integers, indexes, enums and
// VDC, 8-bit colour indexes and components, 16.16 fixed reals.
struct P {
    // Holds the parameters in call order. The helpers append and return the object, so a chained
    // expression reads in the order the element stores its values.
    Bytes b;
    P& i(int v)
    {
        BinaryCgm::i16(b, v);
        return *this;
    }
    P& is(std::initializer_list<int> vs)
    {
        for (int v : vs)
            i(v);
        return *this;
    }
    // Takes 64 bits so that patterns above the signed 32-bit range, such as 0x80000000 for a
    // fraction of one half, can be passed without overflowing an int.
    P& i32(int64_t v)
    {
        BinaryCgm::i32(b, v);
        return *this;
    }
    // Keeps the low eight bits, so 300 is written as 44. Some callers use this on purpose to split
    // a wider integer into bytes.
    P& ci(int v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    P& rgb(int r, int g, int bl)
    {
        b.push_back(uint8_t(r));
        b.push_back(uint8_t(g));
        b.push_back(uint8_t(bl));
        return *this;
    }
    P& r(double v)
    {
        // floor, not truncation, because the fraction is unsigned and added to the whole part:
        // -0.2 becomes -1 and 0.8 * 65536, rounded to 52429.
        const double whole = std::floor(v);
        BinaryCgm::i16(b, int(whole));
        BinaryCgm::i16(b, int(std::lround((v - whole) * 65536.0)) & 0xFFFF);
        return *this;
    }
    P& s(const std::string& text)
    {
        BinaryCgm::str(b, text);
        return *this;
    }
    P& raw(const Bytes& bytes)
    {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Cell rows start on a word boundary.
    P& rowEnd()
    {
        // The parity is that of the whole parameter list, not of the row alone. A row of one
        // 16-bit count and one 8-bit colour has 3 bytes and gets one zero; an even length gets
        // nothing.
        if (b.size() & 1)
            b.push_back(0);
        return *this;
    }
};

// Wraps the binary writer so that elements chain. The first number is the element class of the
// binary encoding (0 delimiter, 1 metafile descriptor, 2 picture descriptor, 3 control, 4
// primitive, 5 attribute, 6 escape, 7 external, 8 segment, 9 application structure), the second
// the element within that class.
struct M {
    BinaryCgm m;
    M& e(int cls, int id, const P& p = P()) { return put(cls, id, p.b); }
    M& put(int cls, int id, const Bytes& p)
    {
        tilewriter::put(m, cls, id, p);
        return *this;
    }
};

// A version-4 metafile, every element allowed, of pictures with the given
// descriptor and body; VDC extent (0, 0) to (1000, 1000) unless the
// descriptor sets its own.
using Part = std::function<void(M&)>;
// Calls the metafile descriptor part once, then for each picture its descriptor part before the
// picture body opens and its body part after. The integer extent is written ahead of the picture
// descriptor, so an extent set there comes later and replaces it. integerExtent must be false when
// the VDC are real, because 16-bit integers would then be read as something else.
Bytes metafile(int version, const Part& descriptor, const std::vector<std::pair<Part, Part>>& pictures,
               bool integerExtent = true)
{
    M f;
    f.m.beginMetafile("seed").version(version);
    f.e(1, 2, P().s("seed metafile"));
    f.e(1, 11, P().is({2, -1, 1, -1, 5}));   // element list: drawing plus, version-4 set
    descriptor(f);
    int n = 0;
    for (const auto& [pictureDescriptor, body] : pictures) {
        f.m.beginPicture("picture " + std::to_string(++n));
        if (integerExtent)
            f.e(2, 6, P().is({0, 0, 1000, 1000}));
        pictureDescriptor(f);
        f.m.beginPictureBody();
        body(f);
        f.m.endPicture();
    }
    f.m.endMetafile();
    return f.m.data;
}

const Part None = [](M&) {};

// The arguments run from body to descriptor, the reverse of their order in the file, so that the
// parts most seeds leave out can default to None.
Bytes onePicture(const Part& body, const Part& pictureDescriptor = None, const Part& descriptor = None)
{
    return metafile(4, descriptor, {{pictureDescriptor, body}});
}

// ---- Primitives -------------------------------------------------------------

void lines(M& f)
{
    // Type, width and colour step together: type 3 is drawn 4.5 wide in colour 3, and its middle
    // stretch climbs from y = 30 to y = 70.
    for (int type = 1; type <= 5; ++type) {
        f.e(5, 2, P().i(type)).e(5, 3, P().r(type * 1.5)).e(5, 4, P().ci(type));
        f.e(4, 1, P().is({10, 10 * type, 900, 10 * type + 40, 500, 990}));
    }
    f.e(4, 1, P().is({100, 100}));                     // one point: a dot
    f.e(4, 1, P().is({100, 100, 100, 100}));           // zero length
    f.e(4, 2, P().is({0, 0, 500, 500, 500, 0, 0, 500, 7, 7}));   // odd count
    for (int type = 1; type <= 5; ++type)
        f.e(5, 6, P().i(type)).e(5, 7, P().r(4 + type)).e(5, 8, P().ci(type)).e(4, 3, P().is({50 * type, 900, 60 * type, 850}));
}

void areas(M& f)
{
    // Attributes hold for the elements after them, so the visible edge and the solid interior come
    // first and the closed shapes below get both.
    f.e(5, 30, P().i(1)).e(5, 27, P().i(2)).e(5, 28, P().r(3)).e(5, 29, P().ci(2));
    f.e(5, 22, P().i(1)).e(5, 23, P().ci(3));
    f.e(4, 7, P().is({100, 100, 400, 120, 300, 400, 50, 300}));
    f.e(4, 7, P().is({100, 100, 400, 120}));          // too few points
    // Polygon set: points with their edge flags (invisible, visible, close
    // invisible, close visible).
    f.e(4, 8, P().is({500, 500, 1, 900, 500, 1, 900, 900, 3, 600, 600, 0, 800, 600, 1, 700, 800, 2}));
    f.e(4, 11, P().is({20, 20, 200, 150}));
    f.e(4, 12, P().is({600, 200, 150}));
    f.e(4, 13, P().is({100, 600, 200, 700, 300, 600}));
    f.e(4, 14, P().is({100, 600, 200, 700, 300, 600, 0}));
    f.e(4, 14, P().is({100, 600, 200, 700, 300, 600, 1}));
    f.e(4, 13, P().is({100, 600, 200, 600, 300, 600}));   // collinear
    // Centre, start vector, end vector, radius. The vectors give directions only: they are 100
    // long while the radius is 80, so code that takes the vector ends for points on the arc draws
    // it in the wrong place.
    f.e(4, 15, P().is({500, 500, 100, 0, 0, 100, 80}));
    f.e(4, 16, P().is({500, 500, 100, 0, 0, 100, 80, 0}));
    f.e(4, 16, P().is({500, 500, 100, 0, -100, -10, 80, 1}));
    f.e(4, 20, P().is({500, 500, 100, 0, 0, 100, 80}));
    f.e(4, 17, P().is({700, 700, 800, 700, 700, 760}));
    f.e(4, 18, P().is({700, 700, 800, 700, 700, 760, 1, 0, 0, 1}));
    // The two diameter ends lie at (100, 20) and (-20, 60) from the centre. Their dot product is
    // -800, not 0, so this ellipse is skewed and cannot be drawn from two axis lengths alone.
    f.e(4, 19, P().is({700, 700, 800, 720, 680, 760, 1, 0, -1, -1, 0}));
    f.e(4, 19, P().is({700, 700, 800, 700, 700, 760, 1, 1, 0, 1, 1}));
    f.e(4, 17, P().is({700, 700, 700, 700, 700, 700}));   // degenerate
}

void curves(M& f)
{
    f.e(4, 22, P().is({500, 500, 600, 500, 500, 550, 650, 600, 700, 700}));   // hyperbolic
    f.e(4, 23, P().is({500, 500, 400, 300, 600, 300}));                        // parabolic
    P nub;
    // Order 4 and five control points call for 4 + 5 = 9 knots, which the loop writes. The two
    // reals after it are the parameter range, here the whole knot span from 0 to 2.
    nub.i(4).i(5).is({0, 0, 100, 300, 300, 300, 400, 0, 600, 200});
    for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0, 2.0})
        nub.r(k);
    nub.r(0).r(2);
    f.e(4, 24, nub);
    P nurb;
    nurb.i(3).i(3).is({0, 0, 500, 900, 900, 0});
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0})
        nurb.r(k);
    // Range 0 to 1, then one weight for each of the three control points. The middle weight of 0.5
    // makes the curve truly rational; equal weights would reduce it to the non-rational form.
    nurb.r(0).r(1).r(1).r(0.5).r(1);
    f.e(4, 25, nurb);
    P bad;
    // Order 9 with two points would need 11 knots, yet two reals follow, so the data runs out as
    // well.
    bad.i(9).i(2).is({0, 0, 1, 1}).r(0).r(1);   // order past the points
    f.e(4, 24, bad);
    // Form 1 takes four points for each curve, so eight points make two separate curves. Form 2 on
    // the next line shares the joint, so its seven points make two curves that meet at (400, 0).
    f.e(4, 26, P().i(1).is({0, 0, 100, 300, 300, 300, 400, 0, 500, 0, 600, 100, 700, 0, 800, 50}));
    f.e(4, 26, P().i(2).is({0, 0, 100, 300, 300, 300, 400, 0, 500, 100, 600, 0, 700, 100}));
    f.e(4, 26, P().i(2).is({0, 0, 100, 300}));   // short
}

void texts(M& f)
{
    f.e(5, 10, P().i(1)).e(5, 11, P().i(2)).e(5, 15, P().i(40)).e(5, 14, P().ci(1));
    // The 0 marks the text as not final, which keeps it open until an append with flag 1.
    // Attributes set in between would belong to the piece that follows.
    f.e(4, 4, P().is({100, 100}).i(0).s("Not final "));
    f.e(4, 6, P().i(1).s("and appended"));
    for (int path = 0; path < 4; ++path) {
        f.e(5, 17, P().i(path)).e(5, 18, P().is({path, 5 - path}).r(0).r(0));
        f.e(5, 16, P().is({-path, 1, 1, path}));
        f.e(4, 4, P().is({500, 500}).i(1).s("Path " + std::to_string(path)));
    }
    // 4 and 6 are the continuous alignments, for which the two reals count. The loop above stays
    // with the named alignments and writes zeros.
    f.e(5, 18, P().is({4, 6}).r(0.5).r(0.25));
    for (int type = 1; type <= 6; ++type) {
        f.e(5, 42, P().i(type));
        f.e(4, 5, P().is({200, 30, 100, 800}).i(1).s("Restricted text of type " + std::to_string(type)));
    }
    f.e(5, 12, P().r(1.5)).e(5, 13, P().r(0.2)).e(5, 19, P().i(2)).e(5, 20, P().i(1));
    f.e(5, 41, P().is({1, 2}).is({0, 0}));
    f.e(5, 11, P().i(0));
    f.e(4, 4, P().is({10, 10}).i(1).s(""));
    f.e(4, 6, P().i(1).s("appended without text"));
}

// Text through the text layer in one font of the list: every path with
// changing alignments, texts built from appended pieces whose attributes
// change between them, turned and skewed orientations, spacing and
// expansion, every restricted text type, characters outside the fonts'
// ranges and each text precision.
const char* const TextLayerFonts[] = {"Helvetica", "Times-Bold", "Hershey-Simplex-Roman", "Courier-Oblique",
                                      "OCRB", "No Such Font"};

// The font list is numbered from 1 in array order, so index 1 is Helvetica and index 6 the name
// "No Such Font". The wrap font % 6 + 1 in textLayer and the loop over six fonts in seeds depend
// on the array having six names.
void textLayerDescriptor(M& f)
{
    P list;
    for (const char* name : TextLayerFonts)
        list.s(name);
    f.e(1, 13, list);
    f.e(1, 14, P().i(0).s("\x1b(B").i(1).s("\x1b-A").i(4).s("ISO 10646"));
}

Part textLayer(int font)
{
    // The font number is captured by value because the returned part runs after this function has
    // ended.
    return [font](M& f) {
        f.e(5, 10, P().i(font)).e(5, 15, P().i(30)).e(5, 14, P().ci(1));
        // Up vector, then base vector: upright, a quarter turn, a tilt, a skew whose vectors are
        // not perpendicular, and upside down. They are multiplied by 40 below, which keeps their
        // directions.
        const int orientations[][4] = {{0, 1, 1, 0}, {-1, 0, 0, 1}, {-1, 2, 2, 1}, {1, 1, 1, 0}, {0, -1, -1, 0}};
        // Runs from 0 to 19 over four paths of five orientations, and the different remainders mix
        // the other settings. At k = 8 the alignment is 3 and 1 with offsets 0.75 and 0.4, the
        // precision is 2 and the text starts with ")g".
        int k = 0;
        for (int path = 0; path < 4; ++path) {
            for (const auto& o : orientations) {
                f.e(5, 16, P().is({o[0] * 40, o[1] * 40, o[2] * 40, o[3] * 40}));
                f.e(5, 17, P().i(path)).e(5, 18, P().is({k % 5, k % 7}).r(0.25 * (k % 5)).r(0.2 * (k % 6)));
                f.e(5, 11, P().i(k % 3));
                // The fuzz driver's text entries refuse a text that starts with
                // '(' by their answer and one with ')' by the status word.
                const char* const starts[3] = {"Ag", "(g", ")g"};
                f.e(4, 4, P().is({500, 500}).i(0).s(starts[k % 3]));
                f.e(5, 15, P().i(20 + 10 * (k % 3))).e(5, 14, P().ci(k % 4));
                f.e(4, 6, P().i(0).s(" \x7f\xe9\x01"));
                // The last piece moves to the next font of the list, with font 6 wrapping to 1,
                // and changes expansion and spacing while the text is still open. The line after
                // the piece puts all three back, so the next round starts from the same state.
                f.e(5, 10, P().i(font % 6 + 1)).e(5, 12, P().r(k % 2 ? 0.5 : 2.0)).e(5, 13, P().r(k % 2 ? 0.3 : -0.2));
                f.e(4, 6, P().i(1).s("yZ09"));
                f.e(5, 10, P().i(font)).e(5, 12, P().r(1)).e(5, 13, P().r(0));
                ++k;
            }
            // One type more than texts goes through. Type 7 has a box 300 - 280 = 20 wide and 20 +
            // 210 = 230 high, so the text has to be squeezed hard to fit.
            for (int type = 1; type <= 7; ++type) {
                f.e(5, 42, P().i(type)).e(5, 18, P().is({type % 5, type % 7}).r(0.5).r(0.5));
                const std::string fit = type % 3 == 0 ? "Fit me" : type % 3 == 1 ? "(Fit me" : ")Fit me";
                f.e(4, 5, P().is({300 - 40 * type, 20 + 30 * type, 100, 900 - 100 * path}).i(type % 2).s(fit));
                // Even types wrote type % 2 = 0 as their final flag and are still open here, so
                // the append closes them. Odd types were final already.
                if (type % 2 == 0)
                    f.e(4, 6, P().i(1).s(type % 4 ? " and me" : "(and me"));
            }
        }
        f.e(5, 19, P().i(2)).e(5, 20, P().i(3));
        f.e(4, 4, P().is({100, 900}).i(1).s("\xc0\xe9\xff"));
        f.e(5, 19, P().i(3));
        // Character set 3 is the ISO 10646 entry, where 00 41 00 42 reads as "AB" with two bytes a
        // character. The length 4 is given because a plain literal would stop at the first zero
        // byte.
        f.e(4, 4, P().is({100, 800}).i(1).s(std::string("\x00\x41\x00\x42", 4)));
        f.e(5, 15, P().i(0));
        f.e(4, 4, P().is({100, 700}).i(1).s("no height"));
        // Twice the height of the 1000-unit extent and placed outside it, so the glyph's
        // coordinates are far larger than those of ordinary text.
        f.e(5, 15, P().i(2000));
        f.e(4, 4, P().is({-500, -500}).i(1).s("W"));
    };
}

// One text whose pieces change colour (direct), orientation and scores
// between them, as the fuzz driver's text entries refuse and accept them.
void textPiecesChanging(M& f)
{
    // The colours are three components, which works only under direct colour mode; the entry in
    // seeds sets that mode in the picture descriptor. In indexed mode a reader would take the
    // first byte as an index and find the rest left over.
    f.e(5, 15, P().i(40)).e(5, 14, P().rgb(255, 0, 0));
    f.e(4, 4, P().is({100, 100}).i(0).s("(red "));
    f.e(5, 14, P().rgb(0, 0, 255)).e(5, 16, P().is({-20, 40, 40, 20}));
    f.e(4, 6, P().i(0).s(")blue "));
    f.e(5, 41, P().is({1, 2}).is({0, 0})).e(5, 12, P().r(0.7));
    f.e(4, 6, P().i(1).s("(scored"));
    f.e(5, 17, P().i(3)).e(5, 18, P().is({4, 6}).r(0.3).r(0.6));
    f.e(4, 4, P().is({600, 600}).i(0).s("(down"));
    f.e(5, 16, P().is({0, 40, 40, 0})).e(5, 14, P().rgb(0, 128, 0));
    f.e(4, 6, P().i(1).s(")green"));
}

void otherPrimitives(M& f)
{
    // Cell arrays: packed and run-length, local precisions.
    f.e(4, 9, P().is({0, 0, 300, 200, 300, 0, 4, 2, 8, 1}).raw({1, 2, 3, 4, 5, 6, 7, 8}));
    // Mode 0 is run-length: a 16-bit count, then a colour. Row one is two cells of 3 and two of 4,
    // 6 bytes, so no padding; row two is four cells of 1, 3 bytes, and rowEnd adds one. The
    // precision of 0 means the default index precision.
    f.e(4, 9, P().is({0, 0, 300, 200, 300, 0, 4, 2, 0, 0}).is({2}).ci(3).is({2}).ci(4).rowEnd().is({4}).ci(1).rowEnd());
    // One bit a cell, three cells a row: 0xA0 is 1 0 1, 0x40 is 0 1 0 and 0xE0 is 1 1 1. The zero
    // after each pads the row to a 16-bit word.
    f.e(4, 9, P().is({0, 300, 200, 100, 200, 300, 3, 3, 1, 1}).raw({0xA0, 0, 0x40, 0, 0xE0, 0}));
    f.e(4, 9, P().is({0, 0, 300, 200, 300, 0, 4, 2, 4, 1}).raw({0x12, 0x34, 0x56, 0x78}));
    f.e(4, 9, P().is({500, 500, 700, 500, 500, 700, 2, 2, 8, 1}).raw({1, 2, 3, 4}));   // rotated cells
    // GDP and polysymbol.
    f.e(4, 10, P().i(-3).i(3).is({10, 10, 20, 20, 30, 10}).s("gdp data"));
    f.e(4, 27, P().i(1).is({100, 100, 200, 200}));
    // The symbol attributes come after the first symbol element, so that one is read with the
    // defaults and the later one with these values.
    f.e(5, 48, P().i(1)).e(5, 49, P().ci(2)).e(5, 50, P().i(20)).e(5, 51, P().is({0, 1, 1, 0}));
    f.e(4, 27, P().i(2).is({300, 300}));
}

void figures(M& f)
{
    f.e(5, 22, P().i(1));
    // Until the figure ends, the elements build one region instead of drawing themselves. The line
    // stops at (400, 400), where the arc begins, and the connecting edge joins the arc's end at
    // (100, 400) to the start. After the new region element the circle and the curve form a
    // further part.
    f.e(0, 8);
    f.e(4, 1, P().is({100, 100, 400, 100, 400, 400}));
    f.e(4, 13, P().is({400, 400, 250, 550, 100, 400}));
    f.e(4, 21);
    f.e(4, 7, P().is({500, 500, 700, 500, 600, 700}));
    f.e(3, 10);
    f.e(4, 12, P().is({800, 800, 100}));
    f.e(4, 26, P().i(1).is({100, 100, 150, 300, 250, 300, 300, 100}));
    f.e(0, 9);
    // Compound line and text path; a protection region.
    f.e(0, 15).e(4, 1, P().is({0, 0, 100, 100})).e(4, 1, P().is({100, 100, 200, 0})).e(0, 16);
    f.e(0, 17).e(4, 4, P().is({10, 10}).i(1).s("compound")).e(0, 18);
    f.e(3, 17, P().is({1, 2}));
    f.e(0, 13, P().i(1)).e(4, 7, P().is({0, 0, 100, 0, 50, 90})).e(0, 14);
    // Context 4 is saved, the line colour changed and the context restored, which brings the old
    // colour back. Name 99 was not saved, so the last element asks for a context that does not
    // exist.
    f.e(3, 11, P().i(4)).e(5, 4, P().ci(7)).e(3, 12, P().i(4)).e(3, 12, P().i(99));
    f.e(0, 8).e(4, 4, P().is({10, 10}).i(1).s("text in a figure")).e(0, 9);
}

// ---- Attributes ---------------------------------------------------------------

void patternDefinitions(M& f)
{
    // Style 1 is parallel hatching: direction vectors (0, 10) and (10, 0), a cycle of 20, then two
    // lines with gaps 5 and 10 and line types 1 and 2. Style 2 is crossed, with a single gap of 4.
    // The count ahead of the gaps has to match both lists behind it.
    f.e(2, 18, P().is({1, 0, 0, 10, 10, 0, 20, 2, 5, 10, 1, 2}));   // hatch style definition
    f.e(2, 18, P().is({2, 1, 10, 10, -10, 10, 30, 1, 4, 3}));
    f.e(2, 19, P().is({1, 7, 0, 0, 50, 50}));                       // geometric pattern from segment 7
    f.e(2, 16, P().i(1));
}

void interiors(M& f)
{
    // Segment 7 is the one that geometric pattern 1 of patternDefinitions names, so it has to
    // exist before interior style 5 is used below. The two parts must go together in one seed.
    f.e(0, 6, P().i(7)).e(4, 11, P().is({0, 0, 25, 25})).e(0, 7);
    // Pattern table of 2 x 2 indexed cells, local precision 8.
    f.e(5, 32, P().is({1, 2, 2, 8}).raw({1, 2, 3, 4}));
    f.e(5, 32, P().is({2, 3, 1, 0}).raw({5, 6, 7}));
    f.e(5, 33, P().is({0, 20, 20, 0}));
    f.e(5, 31, P().is({5, 5}));
    const int styles[] = {0, 1, 2, 3, 4, 5, 6};
    // A row of shapes is 120 high and the step is 140. The seventh starts at 840 and ends at 960,
    // still inside the extent of 1000, so an eighth style would need a smaller step.
    int y = 0;
    for (int style : styles) {
        f.e(5, 22, P().i(style));
        f.e(5, 24, P().i(style % 2 ? -1 : style + 1));
        f.e(5, 25, P().i(style % 3 + 1));
        f.e(4, 7, P().is({10, y, 300, y, 150, y + 120}));
        f.e(4, 11, P().is({400, y, 600, y + 120}));
        f.e(4, 12, P().is({800, y + 60, 60}));
        f.e(4, 17, P().is({900, y + 60, 950, y + 60, 900, y + 100}));
        f.e(4, 8, P().is({10, y, 1, 300, y, 1, 150, y + 120, 3}));
        y += 140;
    }
    // Interpolated interiors: parallel, elliptical, triangular.
    f.e(5, 22, P().i(6));
    // Type 1 takes two reference points, then two stages at 0 and 1 with a colour for each. Type 2
    // takes a centre and two diameter ends, and type 3 three corners with no stages and one colour
    // a corner. Type 4 further down goes beyond these three. The setting holds for the shape right
    // after it.
    f.e(5, 43, P().i(1).is({0, 0, 100, 0}).i(2).r(0).r(1).ci(1).ci(2));
    f.e(4, 11, P().is({0, 0, 100, 100}));
    f.e(5, 43, P().i(2).is({50, 50, 100, 50, 50, 80}).i(2).r(0).r(1).ci(3).ci(4));
    f.e(4, 12, P().is({50, 50, 50}));
    f.e(5, 43, P().i(3).is({0, 0, 100, 0, 50, 80}).i(0).ci(1).ci(2).ci(3));
    f.e(4, 7, P().is({0, 0, 100, 0, 50, 80}));
    f.e(5, 43, P().i(4).is({0, 0}).i(0));
    f.e(4, 12, P().is({50, 50, 50}));
}

void lineTypeDefinitions(M& f)
{
    // Type, cycle length, number of dash elements, elements. Type -2 has a cycle of 0 and type -3
    // no elements, the two cases where a dash calculation that divides by the length or the sum
    // would go wrong.
    f.e(2, 17, P().i(-1).i(40).i(4).is({3, 1, 2, 1}));   // line and edge type definition
    f.e(2, 17, P().i(-2).i(0).i(2).is({1, 1}));
    f.e(2, 17, P().i(-3).i(10).i(0));
}

void lineStyles(M& f)
{
    // 19 types by 4 continuation modes, three primitives a round. Types -1 to -3 come from
    // lineTypeDefinitions, while -9 is defined nowhere, so a reader has to fall back on something
    // for it.
    for (int type : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, -1, -2, -3, -9}) {
        for (int continuation : {1, 2, 3, 4}) {
            f.e(5, 2, P().i(type)).e(5, 39, P().i(continuation)).e(5, 40, P().r(0.25 * continuation));
            // The line cap and the dash cap vary separately: continuation 4 gives caps 4 and 2,
            // and continuation 3 gives 3 and 1.
            f.e(5, 37, P().is({continuation, continuation % 3 + 1})).e(5, 38, P().i(continuation));
            f.e(5, 3, P().r(continuation));
            f.e(4, 1, P().is({0, 0, 200, 100, 400, 0, 600, 300, 800, 0}));
            f.e(4, 2, P().is({0, 500, 300, 500, 300, 600, 600, 900}));
            f.e(4, 13, P().is({100, 600, 200, 700, 300, 600}));
        }
    }
    f.e(5, 30, P().i(1));
    for (int type : {2, 3, 4, 5, -1}) {
        f.e(5, 27, P().i(type)).e(5, 44, P().is({2, 2})).e(5, 45, P().i(2)).e(5, 46, P().i(2)).e(5, 47, P().r(0.5));
        f.e(5, 28, P().r(4));
        f.e(4, 7, P().is({100, 100, 900, 100, 500, 900}));
        f.e(4, 12, P().is({500, 500, 300}));
    }
    f.e(3, 19, P().r(2.5));
}

// Bundles and aspect source flags.
void representations(M& f)
{
    // The first number of a representation is its bundle index. The indexes 2, 3, 2, 4 and 2 are
    // those that bundles selects, so a change here has to be made there as well.
    f.e(2, 11, P().i(2).i(3).r(2).ci(4));   // line representation
    f.e(2, 12, P().i(3).i(2).r(5).ci(5));   // marker representation
    f.e(2, 13, P().i(2).i(1).i(2).r(1).r(0).ci(3));
    f.e(2, 14, P().i(4).i(3).ci(6).i(2).i(1));
    f.e(2, 15, P().i(2).i(2).r(2).ci(2).i(1));
}

void bundles(M& f)
{
    // Pairs of a flag number and its value, where 1 means the attribute comes from the bundle.
    // Flags 0 to 11 are switched here, so the shapes below take those attributes from
    // representations and not from single settings.
    f.e(5, 35, P().is({0, 1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, 1, 9, 1, 10, 1, 11, 1}));
    f.e(5, 1, P().i(2)).e(5, 5, P().i(3)).e(5, 9, P().i(2)).e(5, 21, P().i(4)).e(5, 26, P().i(2));
    f.e(4, 1, P().is({0, 0, 500, 500}));
    f.e(4, 3, P().is({100, 100}));
    f.e(4, 4, P().is({10, 10}).i(1).s("bundled"));
    f.e(4, 7, P().is({0, 0, 100, 0, 50, 90}));
    // Flags 0 and 11 go back to individual while 1 to 10 stay bundled, so one line now mixes both
    // sources.
    f.e(5, 35, P().is({0, 0, 11, 0, 15, 1, 17, 1}));
    // Numbers 506 to 511 stand for groups of flags, 511 for all of them. group % 2 alternates the
    // value: 506 turns its group individual, 507 bundles its own, and 511 ends with everything
    // bundled.
    for (int group : {506, 507, 508, 509, 510, 511})
        f.e(5, 35, P().is({group, group % 2})).e(4, 7, P().is({0, 0, 100, 0, 50, 90})).e(4, 1, P().is({0, 0, 9, 9}));
    // Line bundle 9 is not among the defined representations, so the line needs a fallback.
    f.e(5, 1, P().i(9)).e(4, 1, P().is({0, 0, 500, 500}));
}

// ---- Colour ---------------------------------------------------------------------

Bytes colourModels()
{
    std::vector<std::pair<Part, Part>> pictures;
    Part body = [](M& f) {
        // The colours in this part are three bytes each, which matches the colour mode 1 set in
        // the picture descriptor below and the precision of 8 in the metafile descriptor. Without
        // either, the parameters would be split in the wrong places.
        f.e(5, 22, P().i(1));
        f.e(5, 4, P().rgb(200, 20, 20)).e(4, 1, P().is({0, 0, 900, 900}));
        f.e(5, 23, P().rgb(20, 200, 20)).e(4, 7, P().is({0, 0, 900, 0, 450, 900}));
        f.e(5, 14, P().rgb(20, 20, 200)).e(4, 4, P().is({10, 10}).i(1).s("direct"));
        f.e(4, 9, P().is({0, 0, 300, 200, 300, 0, 2, 1, 8, 1}).rgb(1, 2, 3).rgb(250, 240, 230));
        // Run-length rows of direct colours: count, colour.
        f.e(4, 9, P().is({0, 0, 300, 200, 300, 0, 4, 2, 8, 0}).i(3).rgb(9, 9, 9).i(1).rgb(200, 0, 0).rowEnd().i(4)
                      .rgb(0, 0, 200).rowEnd());
        f.e(5, 22, P().i(6));
        f.e(5, 43, P().i(1).is({0, 0, 100, 0}).i(2).r(0).r(1).rgb(255, 0, 0).rgb(0, 0, 255));
        f.e(4, 11, P().is({0, 0, 100, 100}));
        f.e(5, 43, P().i(2).is({50, 50, 100, 50, 50, 80}).i(3).r(0).r(0.5).r(1).rgb(1, 2, 3).rgb(4, 5, 6).rgb(7, 8, 9));
        f.e(4, 12, P().is({50, 50, 50}));
    };
    pictures.push_back({[](M& f) { f.e(2, 2, P().i(1)).e(2, 7, P().rgb(255, 255, 255)); }, body});
    return metafile(4,
                    [](M& f) {
                        f.e(1, 19, P().i(1));
                        f.e(1, 10, P().rgb(0, 0, 0).rgb(255, 255, 255));
                        f.e(1, 7, P().i(8));
                    },
                    pictures);
}

Bytes colourModel(int model, int precision)
{
    // Model 4 is CMYK and has a fourth component. Too few components would shift the cells of the
    // array below.
    const int components = model == 4 ? 4 : 3;
    auto colour = [=](P& p, int v) {
        for (int c = 0; c < components; ++c) {
            // Scales an 8-bit value to the precision. 257 maps 255 to 65535, the full 16-bit
            // range, and a shift by 24 maps it to 0xFF000000. The cast comes before the shift
            // because 255 << 24 does not fit an int.
            if (precision == 16)
                p.i(v * 257);
            else if (precision == 32)
                p.i32(int64_t(v) << 24);
            else
                p.ci(v);
        }
    };
    return metafile(
        4,
        [=](M& f) {
            // The precision goes first because the value extent after it and the colours in the
            // picture are written with it.
            f.e(1, 7, P().i(precision));
            f.e(1, 19, P().i(model));
            P extent;
            // Models 1 and 4 give the extent as two colours, minimum and maximum. The other models
            // get six reals instead, three of 1 and then three of 0.
            if (model == 1 || model == 4) {
                colour(extent, 0);
                colour(extent, 255);
            } else {
                extent.r(1).r(1).r(1).r(0).r(0).r(0);
            }
            f.e(1, 10, extent);
            f.e(1, 9, P().ci(31));
        },
        {{[=](M& f) {
              f.e(2, 2, P().i(1));
              P bg;
              colour(bg, 250);
              f.e(2, 7, bg);
          },
          [=](M& f) {
              f.e(5, 22, P().i(1));
              for (int v : {0, 100, 255}) {
                  P line, fill;
                  colour(line, v);
                  colour(fill, 255 - v);
                  f.e(5, 4, line).e(5, 23, fill);
                  f.e(4, 1, P().is({0, v, 900, v}));
                  f.e(4, 7, P().is({0, v, 900, v, 450, 900}));
              }
              P cells;
              // The local precision of 0 refers to the metafile's colour precision, so the cells
              // go through the same helper as the attributes.
              cells.is({0, 0, 300, 200, 300, 0, 2, 1, 0, 1});
              colour(cells, 10);
              colour(cells, 200);
              f.e(4, 9, cells.rowEnd());
          }}});
}

Bytes indexedColours(int indexPrecision)
{
    // Writes an index in the width under test. At 8 bits the high part is lost: 300 becomes 44,
    // 290 becomes 34 and 301 becomes 45, so that seed addresses other entries than the 16- and
    // 32-bit ones.
    auto index = [=](P& p, int v) {
        if (indexPrecision == 16)
            p.i(v);
        else if (indexPrecision == 32)
            p.i32(v);
        else
            p.ci(v);
    };
    return metafile(
        4,
        [=](M& f) {
            // The index precision has to precede the maximum index, which is itself written as an
            // index of that width.
            f.e(1, 8, P().i(indexPrecision));
            f.e(1, 9, P().raw([=] { P p; index(p, 300); return p.b; }()));
        },
        {{[](M& f) { f.e(2, 7, P().rgb(0, 0, 0)); },
          [=](M& f) {
              P table;
              index(table, 0);
              for (int k = 0; k < 20; ++k)
                  table.rgb(k * 12, 255 - k * 12, k * 7);
              f.e(5, 34, table);
              P late;
              // Twelve colours from 290 on fill entries 290 to 301, one past the stated maximum of
              // 300. Index 250 in the loop below lies between the two tables and has no entry in
              // the wider precisions.
              index(late, 290);
              late.rgb(1, 2, 3).rgb(4, 5, 6).rgb(7, 8, 9).rgb(10, 11, 12).rgb(13, 14, 15).rgb(16, 17, 18).rgb(19, 20, 21)
                  .rgb(22, 23, 24).rgb(25, 26, 27).rgb(28, 29, 30).rgb(31, 32, 33).rgb(34, 35, 36);
              f.e(5, 34, late);
              for (int v : {1, 7, 19, 250, 299, 301}) {
                  P c;
                  index(c, v);
                  f.e(5, 4, c).e(4, 1, P().is({0, v, 900, v}));
              }
              // Sets auxiliary colour 5 with transparency off, so the gaps of the dashed line that
              // follows should show that colour and not the background.
              f.e(3, 3, P().raw([=] { P p; index(p, 5); return p.b; }())).e(3, 4, P().i(0));
              f.e(5, 2, P().i(2)).e(4, 1, P().is({0, 0, 500, 500}));
              f.e(3, 20, P().i(1).raw([=] { P p; index(p, 2); return p.b; }()));
              P cells;
              cells.is({0, 0, 300, 200, 300, 0, 2, 2, 0, 1});
              for (int v : {1, 2, 3, 4})
                  index(cells, v);
              f.e(4, 9, cells.rowEnd());
          }}});
}

// ---- Segments and clipping ------------------------------------------------------

void segmentBody(M& f, int clipInheritance)
{
    // The clip rectangle and the inheritance mode are set before segment 1, which also sets a
    // rectangle of its own. A copy therefore has two clips to settle: with (300, 0) to (1000, 700)
    // outside and (200, 200) to (900, 900) inside, intersection leaves (300, 200) to (900, 700).
    f.e(3, 5, P().is({100, 100, 600, 600})).e(3, 6, P().i(1));
    f.e(8, 3, P().i(clipInheritance));
    f.e(0, 6, P().i(1));
    f.e(5, 4, P().ci(2)).e(5, 22, P().i(1)).e(5, 23, P().ci(3));
    f.e(4, 1, P().is({0, 0, 800, 800}));
    f.e(4, 7, P().is({50, 50, 700, 80, 400, 700}));
    f.e(4, 4, P().is({200, 200}).i(1).s("in segment 1"));
    f.e(4, 12, P().is({500, 500, 200}));
    f.e(3, 5, P().is({200, 200, 900, 900}));
    f.e(4, 11, P().is({150, 150, 850, 850}));
    f.e(0, 7);
    // Segment values are set inside a segment.
    f.e(0, 6, P().i(3)).e(4, 1, P().is({0, 0, 50, 50}));
    // The four factors turn by 45 degrees and scale by about 0.99, followed by a shift. These
    // elements name segment 3 while it is still open; the copy comes after its end.
    f.e(8, 4, P().i(3).r(0.7).r(0.7).r(-0.7).r(0.7).is({300, -100}));
    f.e(8, 5, P().is({3, 1})).e(8, 6, P().is({3, 5})).e(8, 7, P().is({3, 3})).e(0, 7);
    f.e(8, 1, P().i(3).r(1).r(0).r(0).r(1).is({0, 0}).i(1));
    f.e(8, 2, P().is({0, 1, 22, 30, 1}));   // inheritance filter: designators then setting
    f.e(8, 2, P().is({2, 0}));
    // Builds a filter that lists designators 0 to 90 and ends with the setting 1. The copy after
    // it runs under that setting, then the same list with 0 takes it back, so the copies further
    // down start from the other state.
    P every;
    for (int d = 0; d <= 90; ++d)
        every.i(d);
    f.e(8, 2, every.i(1));
    f.e(8, 1, P().i(1).r(1).r(0).r(0).r(1).is({10, 10}).i(1));
    P back;
    for (int d = 0; d <= 90; ++d)
        back.i(d);
    f.e(8, 2, back.i(0));
    for (int apply : {0, 1}) {
        f.e(3, 5, P().is({300, 0, 1000, 700}));
        // A rotation with cosine 0.8 and sine 0.6 plus a shift of (100, 50). The last value tells
        // whether the segment's own transformation is applied too, so the loop runs both answers.
        f.e(8, 1, P().i(1).r(0.8).r(0.6).r(-0.6).r(0.8).is({100, 50}).i(apply));
        f.e(8, 1, P().i(1).r(1).r(0).r(0).r(1).is({0, 0}).i(apply));
    }
    f.e(8, 1, P().i(42).r(1).r(0).r(0).r(1).is({0, 0}).i(0));   // no such segment
    // Segment 2 holds a half-size copy of segment 1, so copying segment 2 means one copy inside
    // another, with both transformations to combine.
    f.e(0, 6, P().i(2)).e(8, 1, P().i(1).r(0.5).r(0).r(0).r(0.5).is({0, 0}).i(1)).e(0, 7);
    f.e(8, 1, P().i(2).r(1).r(0.2).r(0.2).r(1).is({50, 50}).i(1));
    // The geometric pattern 3 in the picture descriptor of segments refers to segment 7. It must
    // be defined before style 5 with pattern index 3 fills the rectangle on the next line.
    f.e(0, 6, P().i(7)).e(4, 11, P().is({0, 0, 25, 25})).e(0, 7);
    f.e(5, 22, P().i(5)).e(5, 25, P().i(3)).e(4, 11, P().is({0, 0, 400, 400}));
}

Bytes segments(int clipInheritance)
{
    // Segment 8 belongs to the metafile descriptor and holds attributes but no primitive. The
    // second picture copies segment 9, which neither descriptor nor picture defines, and has no
    // other content.
    return metafile(
        4,
        [](M& f) {
            // A segment of the metafile descriptor.
            f.e(0, 6, P().i(8)).e(8, 4, P().i(8).r(2).r(0).r(0).r(2).is({5, 5})).e(8, 3, P().i(1));
            f.e(5, 4, P().ci(3)).e(0, 7);
        },
        {{[](M& f) {
              f.e(2, 19, P().is({3, 7, 0, 0, 50, 50}));
          },
          [=](M& f) { segmentBody(f, clipInheritance); }},
         {None, [](M& f) { f.e(8, 1, P().i(9).r(1).r(0).r(0).r(1).is({0, 0}).i(1)); }}});
}

Bytes clipping()
{
    return onePicture(
        [](M& f) {
            // The loop sets line, marker and edge clipping to the same mode in turn, 0 to 2, and
            // draws the same shapes each time, so differences between the rounds come from the
            // mode.
            for (int mode = 0; mode < 3; ++mode) {
                f.e(3, 7, P().i(mode)).e(3, 8, P().i(mode)).e(3, 9, P().i(mode));
                f.e(3, 5, P().is({200, 200, 700, 700})).e(3, 6, P().i(1));
                f.e(5, 30, P().i(1)).e(5, 22, P().i(1)).e(5, 7, P().r(30));
                f.e(4, 1, P().is({0, 0, 1000, 1000, 0, 1000}));
                // Marker centres at 190 and 710 lie ten units outside the 200 to 700 clip.
                // Clipping by centre drops these large markers whole, while clipping by shape can
                // leave the part that reaches inside.
                f.e(4, 3, P().is({190, 190, 500, 500, 710, 710}));
                f.e(4, 7, P().is({0, 500, 500, 0, 1000, 500, 500, 1000}));
                f.e(4, 12, P().is({200, 200, 150}));
                f.e(4, 4, P().is({650, 650}).i(1).s("clipped text"));
                f.e(4, 9, P().is({100, 100, 900, 900, 900, 100, 2, 2, 8, 1}).raw({1, 2, 3, 4}));
            }
            f.e(3, 5, P().is({700, 700, 200, 200}));   // reversed corners
            f.e(4, 1, P().is({0, 0, 1000, 1000}));
            f.e(3, 5, P().is({300, 300, 300, 300}));   // empty
            f.e(4, 1, P().is({0, 0, 1000, 1000}));
            f.e(3, 6, P().i(0)).e(4, 1, P().is({0, 0, 1000, 1000}));
        },
        [](M& f) {
            // The specification mode comes before the viewport, because it decides how the corners
            // are written: mode 0 means fractions of the device, hence reals from 0.1 to 0.9.
            f.e(2, 9, P().i(0).r(0));
            f.e(2, 8, P().r(0.1).r(0.1).r(0.9).r(0.8));
            f.e(2, 10, P().is({1, 1, 2}));
        });
}

// ---- Structures, tiles, escapes ---------------------------------------------------

Bytes sdr(std::initializer_list<std::pair<int, Bytes>> members)
{
    // A member is a type, a count and its values. The count is the byte length halved, so this
    // helper suits 16-bit values only: the region's four coordinates are 8 bytes and get a count
    // of 4.
    Bytes b;
    for (const auto& [type, values] : members) {
        BinaryCgm::i16(b, type);
        BinaryCgm::i16(b, int(values.size() / 2));
        b.insert(b.end(), values.begin(), values.end());
    }
    return b;
}

void structureBody(M& f, int inheritance)
{
    P begin;
    begin.s("part-1").s("grobject").i(inheritance);
    f.e(0, 21, begin);
    // A first member with the region kind 1, then the corners (0, 0) and (500, 500). The bytes are
    // passed on as a string built from iterators, since they contain zeros.
    const Bytes region = sdr({{5, BinaryCgm::words({1})}, {16, BinaryCgm::words({0, 0, 500, 500})}});
    P attribute;
    attribute.s("region").s(std::string(region.begin(), region.end()));
    f.e(9, 1, attribute);
    // Written by hand because sdr counts 16-bit values and a string has its own length byte: two
    // bytes of type, two of count, the length 4 and "part" make the 9 bytes given.
    f.e(9, 1, P().s("name").s(std::string("\x00\x0E\x00\x01\x04part", 9)));
    // Opens the structure's body. The attributes have to stand before this element and the
    // primitives after it.
    f.e(0, 22);
    f.e(5, 22, P().i(1)).e(5, 30, P().i(1));
    f.e(4, 1, P().is({0, 0, 800, 800, 0, 800}));
    f.e(4, 1, P().is({0, 10, 800, 10}));   // horizontal: a flat box
    f.e(4, 2, P().is({0, 0, 500, 500, 500, 0, 0, 500}));
    f.e(4, 3, P().is({100, 100, 200, 200}));
    f.e(4, 7, P().is({50, 50, 700, 80, 400, 700}));
    f.e(4, 8, P().is({500, 500, 1, 900, 500, 1, 900, 900, 3, 600, 600, 0, 800, 600, 1, 700, 800, 3}));
    f.e(4, 11, P().is({20, 20, 200, 150}));
    f.e(4, 12, P().is({600, 200, 150}));
    f.e(4, 13, P().is({100, 600, 200, 700, 300, 600}));
    f.e(4, 14, P().is({100, 600, 200, 700, 300, 600, 0}));
    f.e(4, 15, P().is({500, 500, 100, 0, 0, 100, 80}));
    f.e(4, 16, P().is({500, 500, 100, 0, 0, 100, 80, 1}));
    f.e(4, 17, P().is({700, 700, 800, 700, 700, 760}));
    f.e(4, 18, P().is({700, 700, 800, 700, 700, 760, 1, 0, 0, 1}));
    f.e(4, 19, P().is({700, 700, 800, 700, 700, 760, 1, 0, 0, 1, 0}));
    f.e(4, 26, P().i(1).is({0, 0, 100, 300, 300, 300, 400, 0}));
    f.e(4, 9, P().is({0, 0, 300, 200, 300, 0, 2, 1, 8, 1}).raw({1, 2}));
    // The third corner (250, 50) turns the cell array into a slanted parallelogram, where the one
    // before it is an upright rectangle.
    f.e(4, 9, P().is({0, 0, 300, 200, 250, 50, 2, 1, 8, 1}).raw({1, 2}));
    f.e(4, 4, P().is({100, 100}).i(1).s("hotspot text"));
    f.e(4, 5, P().is({200, 30, 100, 800}).i(1).s("restricted hotspot"));
    f.e(4, 1, P().is({300, 300}));   // a dot
    // A nested structure with the opposite inheritance of its parent. It stays open over the clip
    // changes below, until the first of the three end elements.
    f.e(0, 21, P().s("part-1.1").s("para").i(1 - inheritance)).e(0, 22);
    f.e(5, 4, P().ci(6)).e(4, 1, P().is({0, 0, 1, 1}));
    f.e(3, 5, P().is({0, 0, 100, 100})).e(3, 6, P().i(1));
    f.e(4, 1, P().is({500, 500, 600, 600}));   // outside the clip
    f.e(0, 23);
    f.e(0, 23);
    f.e(0, 23);   // one end too many
    f.e(0, 21, P().s("layer-2").s("layer").i(0)).e(0, 22).e(4, 1, P().is({0, 0, 9, 9}));   // left open
}

Bytes structures(int inheritance)
{
    return onePicture([=](M& f) { structureBody(f, inheritance); });
}

Bytes tiles(const std::string& raster, int path, int line, int kinds)
{
    // A file that cannot be opened gives an empty result, not an error, so a wrong fixture folder
    // still produces seeds, with tiles that carry no image data.
    auto read = [&](const std::string& name) {
        std::ifstream in(raster + "/" + name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const Bytes yellow = {250, 200, 0}, navy = {0, 127, 128};
    return tilewriter::picture(200, [&](BinaryCgm& m) {
        // Odd paths start at x = 190 and a nonzero line direction at y = 190, near the far side of
        // the 200-unit picture. There are 2 by 2 tiles of 10 by 10 cells, but the image covers
        // only 15 by 15, so the outer tiles are partly unused.
        const tilewriter::ArrayGeometry g = {path % 2 ? 190 : 10, line ? 190 : 10, path, line, 2, 2, 10, 10, 10, 10,
                                             0, 0, 15, 15};
        tilewriter::beginTileArray(m, g);
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k);
            switch (kinds) {
            case 0:
                tilewriter::bitonalTile(m, 2, 1, yellow, navy, read("drawing15-tile" + n + ".g4"));
                break;
            case 1: {
                Bytes png = read("photo15-tile" + n + ".png");
                // Drops the eight-byte PNG signature, so the tile data begins at the first chunk.
                // The size test keeps a missing or tiny file from being erased past its end.
                if (png.size() > 8)
                    png.erase(png.begin(), png.begin() + 8);
                tilewriter::tile(m, 9, 0, 8, png);
                break;
            }
            case 2:
                tilewriter::tile(m, 7, 0, 8, read("photo15-tile" + n + ".jpg"));
                break;
            default: {
                // Null, bitmap and run-length tiles, bitonal and in colour.
                const int bitonal[] = {0, 1, 5, 6};
                // Ten rows of ten bits take 2 bytes each, whether rows are padded to 8 or to 16
                // bits, so the same 20 bytes serve both paddings.
                Bytes bits;
                for (int j = 0; j < 20; ++j)
                    bits.push_back(uint8_t(0x5A ^ j));
                // Compression 6 is run-length, so the bitmap bytes are replaced by pairs of a
                // count and a pattern byte.
                if (bitonal[k] == 6)
                    bits = {3, 0xFF, 5, 0x00, 7, 0xF0};
                tilewriter::bitonalTile(m, bitonal[k], k == 2 ? 16 : 8, yellow, navy, bits);
                Bytes cells;
                // 10 by 10 cells of three 8-bit components, 300 bytes. The product wraps at 256,
                // which gives a varied but repeatable pattern.
                for (int c = 0; c < 300; ++c)
                    cells.push_back(uint8_t(c * 7));
                tilewriter::tile(m, k == 3 ? 6 : 5, 0, 8, cells);
            }
            }
        }
        tilewriter::endTileArray(m);
        // A tile without an array, an array cut short by the picture's end.
        tilewriter::tile(m, 5, 0, 8, Bytes(30, 9));
        tilewriter::beginTileArray(m, g);
        tilewriter::bitonalTile(m, 1, 0, yellow, navy, {});
    });
}

// Tiles in indexed colour: background and foreground are colour indexes.
Bytes indexedTiles()
{
    return onePicture([](M& f) {
        f.e(5, 34, P().ci(0).rgb(255, 255, 255).rgb(0, 0, 0).rgb(200, 0, 0).rgb(0, 200, 0));
        // Announces 2 by 1 tiles of 8 by 8 cells, while three tiles follow, so the last one has no
        // place left in the array.
        f.e(0, 19, P().is({10, 10, 0, 0, 2, 1, 8, 8}).r(10).r(10).is({0, 0, 16, 8}));
        Bytes bits(16, 0x3C);
        // The zero after the two colour indexes is the length of an empty parameter record.
        // Without it, the first byte of the bitmap would be taken for that length.
        f.put(4, 28, P().is({5, 8}).ci(2).ci(3).raw({0}).raw(bits).b);
        f.put(4, 28, P().is({0, 8}).ci(1).ci(2).raw({0}).b);
        f.put(4, 29, P().is({5, 0, 8}).raw({0}).raw(Bytes(64, 2)).b);
        f.e(0, 20);
    });
}

void escapes(M& f)
{
    f.e(6, 1, P().i(1).s("escape data"));
    // Transparent cell colour: an indicator member, then a colour index or
    // a direct colour member.
    f.e(6, 1, P().i(22).s(std::string("\x00\x05\x00\x01\x00\x01\x00\x02\x00\x01\x03", 11)));
    // The length is passed explicitly because the text contains zero bytes. Unlike the escape
    // before it, this one has the indicator at 0 and a direct colour of three bytes.
    f.e(6, 1, P().i(22).s(std::string("\x00\x05\x00\x01\x00\x00\x00\x03\x00\x01\x10\x20\x30", 13)));
    f.e(6, 1, P().i(-77).s(""));
    f.e(7, 1, P().i(1).s("message to the operator"));
    f.e(7, 1, P().i(0).s(""));
    f.e(7, 2, P().i(5).s("application data"));
    // 300 characters exceed the 254 that a one-byte string count can state, so this string needs
    // the long form of the count.
    f.e(7, 2, P().i(-1).s(std::string(300, 'x')));
    f.e(4, 1, P().is({0, 0, 100, 100}));
}

// ---- Mapping, precisions, descriptors -------------------------------------------

Bytes realVdc(int precisionCase)
{
    // VDC REAL PRECISION forms: floating 32, floating 64, fixed 16.16, fixed 32.32.
    const int forms[4][3] = {{0, 9, 23}, {0, 12, 52}, {1, 16, 16}, {1, 32, 32}};
    const int* form = forms[precisionCase];
    // Writes a real in the form under test. The 23 tells 32-bit from 64-bit floating point, and
    // the 16 tells the two fixed forms apart.
    auto real = [=](P& p, double v) {
        if (form[0] == 0 && form[2] == 23)
            BinaryCgm::f32(p.b, float(v));
        else if (form[0] == 0)
            BinaryCgm::f64(p.b, v);
        else if (form[1] == 16)
            p.r(v);
        else {
            // As with 16.16, the whole part is rounded down and the fraction added: -0.75 becomes
            // -1 and 0.25 * 2^32 = 0x40000000.
            const double whole = std::floor(v);
            p.i32(int64_t(whole)).i32(int64_t((v - whole) * 4294967296.0) & 0xFFFFFFFF);
        }
    };
    auto points = [=](std::initializer_list<double> vs) {
        P p;
        for (double v : vs)
            real(p, v);
        return p;
    };
    return metafile(
        4,
        [=](M& f) {
            f.e(1, 3, P().i(1));
            // The defaults replacement has complete elements as its parameter, so they are built
            // in a separate writer and their bytes copied in. The precision must be in force
            // before the maximum extent after it, which is already written in that form.
            M defaults;
            defaults.e(3, 2, P().is({form[0], form[1], form[2]}));
            f.put(1, 12, defaults.m.data);
            f.e(1, 17, points({0, 0, 1, 1}));
        },
        {{[=](M& f) {
              // This extent stands in for the integer one, which the false at the end of the call
              // suppresses. The second corner lies below the first, so the y axis runs downwards.
              f.e(2, 6, points({-1.5, 2.0, 3.25, -0.75}));
              f.e(2, 3, P().i(1)).e(2, 4, P().i(2)).e(2, 5, P().i(3));
              f.e(2, 1, P().i(1).r(0.01));
          },
          [=](M& f) {
              f.e(3, 2, P().is({form[0], form[1], form[2]}));
              f.e(5, 3, P().r(0.5)).e(5, 7, P().r(2)).e(5, 28, P().r(1.5));
              f.e(4, 1, points({-1.5, 2.0, 3.25, -0.75, 0.0, 0.0}));
              f.e(4, 7, points({-1.0, 1.0, 2.0, 1.5, 0.5, -0.5}));
              P circle = points({0.5, 0.5});
              real(circle, 0.25);
              f.e(4, 12, circle);
              f.e(4, 3, points({0.0, 0.0, 1.0, 1.0}));
              f.e(5, 15, points({0.125}));
              P text = points({0.1, 0.1});
              f.e(4, 4, text.i(1).s("real"));
              f.e(3, 5, points({-1.0, -0.5, 2.0, 1.5})).e(3, 6, P().i(1));
              f.e(4, 2, points({-2.0, -2.0, 4.0, 4.0}));
              // The fixed 16.16 form holds whole parts up to 32767, so 30000 is the large value
              // there. The floating forms can take 1e30, which no integer device coordinate can
              // hold.
              const double far = form[0] == 0 ? 1e30 : 30000.0;   // past any device
              f.e(4, 1, points({far, -far, 0.0, 0.0}));
          }}},
        false);
}

Bytes precisions(int integerBits, int realForm)
{
    // Writes an integer in the width under test. For 24 bits it is split into three bytes, high
    // byte first: 3 becomes 0, 0, 3.
    auto integer = [=](P& p, int v) {
        if (integerBits == 8)
            p.ci(v);
        else if (integerBits == 24)
            p.ci(v >> 16).ci(v >> 8).ci(v);
        else if (integerBits == 32)
            p.i32(v);
        else
            p.i(v);
    };
    return metafile(
        4,
        [=](M& f) {
            // Precisions are integers: the integer precision goes last.
            f.e(1, 5, realForm ? P().is({0, 9, 23}) : P().is({1, 32, 32}));
            f.e(1, 6, P().i(integerBits));
            f.e(1, 16, P().i(integerBits));
            f.e(1, 4, P().i(integerBits));
        },
        {{None, [=](M& f) {
              P vdc;
              // The new VDC precision of 32 is itself an integer, so it is written in the width
              // under test. From here on coordinates are 32 bits wide, which lets the next line
              // use 70000 and -70000.
              integer(vdc, 32);
              f.e(3, 1, vdc);
              f.e(4, 1, P().i32(0).i32(0).i32(70000).i32(-70000).i32(1000).i32(1000));
              P type, width;
              integer(type, 2);
              f.e(5, 2, type);
              // Both branches write 2.5: as a 32-bit float, or in fixed 32.32 as the whole part 2
              // and the fraction 0x80000000, one half. The branch must agree with the real
              // precision chosen in the descriptor.
              if (realForm)
                  BinaryCgm::f32(width.b, 2.5f);
              else
                  width.i32(2).i32(0x80000000LL);
              f.e(5, 3, width);
              f.e(4, 1, P().i32(0).i32(0).i32(1000).i32(1000));
              P segment;
              integer(segment, 3);
              f.e(0, 6, segment).e(0, 7);
              P gdp;
              integer(gdp, 1);
              integer(gdp, 1);
              gdp.i32(5).i32(5).s("d");
              f.e(4, 10, gdp);
          }}});
}

Bytes descriptors()
{
    return metafile(
        4,
        [](M& f) {
            f.e(1, 13, P().s("Helvetica").s("Times-Roman").s("Courier-Bold").s("Symbol"));
            f.e(1, 14, P().i(0).s("\x1b(B").i(4).s("ISO 10646"));
            f.e(1, 15, P().i(3));
            f.e(1, 18, P().is({0, 255}));
            f.e(1, 21, P().i(1).i(2).s(std::string("\x00\x0E\x00\x01\x05Arial", 10)).i(4).i(1).s(std::string("\x00\x06\x00\x01\x00\x02", 6)));
            f.e(1, 22, P().i(1).i(0).s("\x1b(B").i(3).i(1).s("Symbol"));
            f.e(1, 23, P().s("symbols-a").s("symbols-b"));
            f.e(1, 12, P().raw([] {
                // A bare element sequence without begin or end, used as the parameter of the
                // defaults replacement. Its extent of 500 is overridden, since metafile writes (0,
                // 0) to (1000, 1000) into the picture.
                M d;
                d.e(5, 3, P().r(3)).e(5, 4, P().ci(2)).e(3, 5, P().is({0, 0, 500, 500})).e(2, 6, P().is({0, 0, 500, 500}));
                d.e(5, 34, P().ci(0).rgb(1, 1, 1).rgb(255, 0, 0).rgb(0, 255, 0));
                return d.m.data;
            }()));
        },
        {{[](M& f) { f.e(2, 20, P().s("grobject").s("layer")); },
          [](M& f) {
              f.e(5, 10, P().i(2)).e(5, 11, P().i(2)).e(4, 4, P().is({10, 10}).i(1).s("Times"));
              f.e(5, 10, P().i(3)).e(4, 4, P().is({10, 60}).i(1).s("Courier"));
              // The list above has four fonts, so index 9 points past it, while 2 and 3 are
              // Times-Roman and Courier-Bold.
              f.e(5, 10, P().i(9)).e(4, 4, P().is({10, 90}).i(1).s("no such font"));
              f.e(5, 19, P().i(2)).e(4, 4, P().is({10, 120}).i(1).s("set two"));
              f.e(4, 1, P().is({0, 0, 500, 500}));
          }}});
}

// Named pictures for seeking by name, each with its own extent.
Bytes namedPictures()
{
    // Built without metafile, which would number the pictures itself. "alpha" occurs twice and one
    // name is empty, so a search by name meets a duplicate and a blank.
    M f;
    f.m.beginMetafile("named").version(4);
    for (const char* name : {"alpha", "beta", "", "alpha", "a very long picture name that keeps going"}) {
        f.m.beginPicture(name);
        f.e(2, 6, P().is({0, 0, 100, 100}));
        f.m.beginPictureBody();
        f.e(4, 1, P().is({0, 0, 100, 100}));
        f.m.endPicture();
    }
    f.m.endMetafile();
    return f.m.data;
}

// ---- The character encoding ------------------------------------------------------

using C = CharacterCgm;

// The element list as the encoding writes it: a stream of set numbers and
// opcodes between ESC X and ESC \.
// ending: "\x1b\\" closes it; anything else makes a list the reader refuses.
std::string characterElementList(const std::string& ending = "\x1b\\")
{
    C list;
    list.integer(-1).op(4, 1).op(4, 7).op(5, 2).integer(-3).op(0, 19).op(1, 11).op(6, 1);
    return "\x1bX" + list.data + ending;
}

// Writes the descriptor, the body in picture "one" and then a small picture "two", so a reader
// that loses its place in the body shows it in what follows. direct and realVdc must match what
// the body writes, because the encoding does not mark which kind of value comes next.
std::string characterMetafile(bool direct, const std::function<void(C&)>& body, bool realVdc = false,
                              const std::string& listStream = "")
{
    C m;
    m.op(0, 1).string("character seed");
    m.op(1, 1).integer(4);
    m.op(1, 13).string("Helvetica").string("Courier");
    if (!listStream.empty())
        m.op(1, 11).raw(listStream);
    else
        m.op(1, 11).integer(2).integer(-1).integer(1).integer(-1).integer(6);
    // The real precision stands before the first real, since reals cannot be read without it.
    m.op(1, 5).integer(1000).integer(-1000).integer(12).integer(1);         // real precision
    if (realVdc)
        m.op(1, 3).integer(1);
    m.op(0, 3).string("one");
    if (realVdc)
        m.op(2, 6).real(0).real(0).real(10.5).real(10.5);
    else
        m.op(2, 6).integer(0).integer(0).integer(1000).integer(1000);
    if (direct)
        m.op(2, 2).integer(1);
    m.op(0, 4);
    body(m);
    m.op(0, 5);
    m.op(0, 3).string("two").op(0, 4).op(4, 1).points({0, 0, 5, 5}).op(0, 5);
    m.op(0, 2);
    return m.data;
}

void characterShapes(C& m)
{
    m.op(4, 1).points({0, 0, 100, 100, 200, 0, 300, 300});
    m.op(4, 2).points({0, 0, 500, 500, 500, 0, 0, 500});
    m.op(4, 3).points({10, 10, 20, 20});
    m.op(5, 22).integer(1).op(5, 23).integer(3).op(5, 30).integer(1).op(5, 27).integer(2).op(5, 28).real(2);
    m.op(4, 7).points({100, 100, 400, 120, 300, 400});
    // The opcode is written once and the loop adds its parameters: six points, each followed by
    // its edge flag. The first five carry 1, visible, and the last 3, which closes the polygon.
    m.op(4, 8);
    for (int k = 0; k < 6; ++k)
        m.points({100 * k, 50 * (k % 3)}).integer(k == 5 ? 3 : 1);
    m.op(4, 11).points({20, 20, 200, 150});
    m.op(4, 12).points({600, 200}).integer(150);
    m.op(4, 13).points({100, 600, 200, 700, 300, 600});
    m.op(4, 14).points({100, 600, 200, 700, 300, 600}).integer(1);
    m.op(4, 15).points({500, 500}).integer(100).integer(0).integer(0).integer(100).integer(80);
    m.op(4, 16).points({500, 500}).integer(100).integer(0).integer(0).integer(100).integer(80).integer(0);
    m.op(4, 17).points({700, 700, 800, 700, 700, 760});
    m.op(4, 18).points({700, 700, 800, 700, 700, 760}).integer(1).integer(0).integer(0).integer(1);
    m.op(4, 19).points({700, 700, 800, 700, 700, 760}).integer(1).integer(0).integer(0).integer(1).integer(1);
    m.op(4, 26).integer(1).points({0, 0, 100, 300, 300, 300, 400, 0});
    m.op(4, 9).points({0, 0, 300, 200, 300, 0}).integer(2).integer(2).integer(8).integer(1).integer(1).integer(2)
        .integer(3).integer(4);
    m.op(4, 10).integer(-3).integer(2).points({10, 10, 20, 20}).string("gdp");
    m.op(0, 8).op(4, 1).points({0, 0, 50, 50}).op(4, 21).op(4, 7).points({60, 60, 90, 60, 75, 90}).op(0, 9);
}

void characterAttributes(C& m)
{
    for (int type = 1; type <= 5; ++type)
        m.op(5, 2).integer(type).op(5, 3).real(type * 0.5).op(5, 4).integer(type).op(4, 1).points({0, type, 900, type});
    m.op(5, 6).integer(3).op(5, 7).real(5).op(5, 8).integer(2).op(4, 3).points({5, 5, 50, 50});
    m.op(5, 34).integer(1).raw(C::stream("111111110000000000000000" "000000001111111100000000"));
    m.op(5, 35).integer(0).integer(1).integer(1).integer(0);
    m.op(5, 10).integer(2).op(5, 11).integer(2).op(5, 15).integer(30).op(5, 16).integer(0).integer(1).integer(1)
        .integer(0);
    m.op(5, 17).integer(1).op(5, 18).integer(2).integer(3).real(0).real(0).op(5, 12).real(1.5).op(5, 13).real(0.1);
    // The same open text and closing append as in the binary seeds, but after the font,
    // orientation, alignment, expansion and spacing above have been set for it.
    m.op(4, 4).points({100, 100}).integer(0).string("Not final ");
    m.op(4, 6).integer(1).string("appended");
    m.op(4, 5).integer(200).integer(30).points({100, 800}).integer(1).string("restricted");
    m.op(3, 5).points({100, 100, 600, 600}).op(3, 6).integer(1).op(4, 1).points({0, 0, 900, 900});
    m.op(3, 7).integer(1).op(3, 10).op(3, 11).integer(2).op(3, 12).integer(2);
}

void characterStructures(C& m)
{
    // Segment 1 is defined first because the copy and the segment attributes on the lines below
    // refer to it.
    m.op(0, 6).integer(1).op(4, 1).points({0, 0, 100, 100}).op(4, 4).points({5, 5}).integer(1).string("s").op(0, 7);
    m.op(8, 1).integer(1).real(0.5).real(0).real(0).real(0.5).integer(10).integer(10).integer(1);
    m.op(8, 3).integer(1).op(8, 4).integer(1).real(1).real(0).real(0).real(1).integer(0).integer(0);
    m.op(8, 2).integer(0).integer(1).integer(1);
    m.op(8, 5).integer(1).integer(1).op(8, 6).integer(1).integer(3).op(8, 7).integer(1).integer(2);
    m.op(0, 21).string("part").string("grobject").integer(0);
    m.op(9, 1).string("region").string(std::string("\x00\x05\x00\x01\x00\x01", 6));
    m.op(0, 22).op(4, 1).points({0, 0, 100, 100}).op(4, 12).points({50, 50}).integer(10).op(0, 23);
    m.op(6, 1).integer(1).string("escape").op(7, 1).integer(1).string("message").op(7, 2).integer(5).string("data");
}

void characterDirect(C& m)
{
    // Meant for direct colour mode: the colours are bit strings instead of index integers. The
    // cell array has 2 by 1 cells and so carries two such strings.
    m.op(5, 4).raw(C::stream("100100100100100100")).op(4, 1).points({0, 0, 10, 10});
    m.op(5, 22).integer(1).op(5, 23).raw(C::stream("010010010010010010")).op(4, 7).points({0, 0, 90, 0, 45, 90});
    m.op(4, 9).points({0, 0, 300, 200, 300, 0}).integer(2).integer(1).integer(8).integer(1)
        .raw(C::stream("100100100100100100" "011011011011011011"));
}

void characterReals(C& m)
{
    // Coordinates are written as reals, so this body needs realVdc set. They stay within 0 to 10,
    // inside the 10.5 extent that characterMetafile then writes.
    m.op(4, 1).real(0).real(0).real(5.5).real(5.5).real(10).real(0);
    m.op(4, 12).real(5).real(5).real(2.25);
    m.op(3, 5).real(1).real(1).real(9).real(9).op(3, 6).integer(1);
    m.op(4, 7).real(0).real(0).real(10).real(0).real(5).real(10);
}

// A tile array of bitmap tiles: the bits as a string of six-bit bytes.
void characterTiles(C& m)
{
    m.op(0, 19).points({10, 10}).integer(0).integer(0).integer(2).integer(1).integer(8).integer(8).real(10).real(10)
        .integer(0).integer(0).integer(16).integer(8);
    for (int k = 0; k < 2; ++k) {
        m.op(4, 28).integer(5).integer(8).integer(1).integer(2).string("");
        // A tile has 8 by 8 = 64 cells. The first 64 bits are uniform, zeros for the first tile
        // and ones for the second, and 16 mixed bits follow beyond the cells.
        m.raw("\x1bX" + C::stream(std::string(64, k ? '1' : '0') + "0110100101101001") + "\x1b\\");
    }
    m.op(4, 29).integer(5).integer(0).integer(8).string("").raw("\x1bX" + C::stream(std::string(96, '1')) + "\x1b\\");
    m.op(0, 20);
}

// ---- Clear text written by hand: the elements the writer does not know ------------

const char* const ClearTextSeeds[][2] = {
    {"clear-attributes",
     "BEGMF 'clear'; MFVERSION 4; MFDESC 'seed'; MFELEMLIST 'DRAWINGPLUS VERSION4';\n"
     "FONTLIST 'Helvetica', 'Times-Roman'; CHARSETLIST STD94 'B' STD96 'A' COMPLETECODE 'I';\n"
     "CHARCODING BASIC8BIT; NAMEPREC -32768 32767; MAXVDCEXT 0 0 1000 1000; SEGPRIEXT 0 255;\n"
     "COLRMODEL 1; COLRPREC 255; COLRINDEXPREC 255; MAXCOLRINDEX 63; COLRVALUEEXT 0 0 0 255 255 255;\n"
     "BEGMFDEFAULTS; LINEWIDTH 2; CLIPRECT (0,0) (500,500); ENDMFDEFAULTS;\n"
     "BEGPIC 'first'; SCALEMODE METRIC 0.5; COLRMODE INDEXED; LINEWIDTHMODE SCALED; MARKERSIZEMODE FRACTIONAL;\n"
     "EDGEWIDTHMODE MM; VDCEXT (0,0) (1000,1000); BACKCOLR 255 255 255; DEVVPMODE MM 1.0;\n"
     "DEVVP (10,10) (200,150); DEVVPMAP FORCED CTR TOP; INTSTYLEMODE SCALED;\n"
     "LINEEDGETYPEDEF -1 30 3 1 2; HATCHSTYLEDEF 1 CROSSHATCH 1 0 0 1 20 2 5 5 1 2;\n"
     "LINEREP 2 3 2.5 4; MARKERREP 3 2 5 5; FILLREP 2 HATCH 3 2 1; EDGEREP 2 2 2 2;\n"
     "BEGPICBODY;\n"
     "LINETYPE 2; LINEWIDTH 3; LINECOLR 4; LINECAP 2 3; LINEJOIN 2; LINETYPECONT 3; LINETYPEINITOFFSET 0.5;\n"
     "LINE (0,0) (500,500) (1000,0); DISJTLINE (0,0) (100,100) (200,0) (300,100);\n"
     "MARKERTYPE 3; MARKERSIZE 0.02; MARKERCOLR 5; MARKER (10,10) (20,20);\n"
     "INTSTYLE HATCH; HATCHINDEX 3; FILLCOLR 6; EDGEVIS ON; EDGETYPE 2; EDGEWIDTH 1.5; EDGECOLR 7;\n"
     "EDGECAP 2 2; EDGEJOIN 3; EDGETYPECONT 2; EDGETYPEINITOFFSET 0.25;\n"
     "POLYGON (100,100) (400,100) (250,400); POLYGONSET (0,0) VIS (100,0) VIS (100,100) CLOSEVIS (20,20) INVIS\n"
     " (80,20) VIS (50,80) CLOSEINVIS;\n"
     "INTSTYLE PAT; PATTABLE 1 2 2 0 1 2 3 4; PATSIZE 0 20 20 0; PATINDEX 1; FILLREFPT (5,5); RECT (0,0) (200,200);\n"
     "INTSTYLE GEOPAT; CIRCLE (500,500) 100; INTSTYLE INTERP; ELLIPSE (300,300) (400,300) (300,350);\n"
     "INTSTYLE EMPTY; ARC3PT (0,0) (50,50) (100,0); ARC3PTCLOSE (0,0) (50,50) (100,0) PIE;\n"
     "ARCCTR (500,500) (100,0) (0,100) 80; ARCCTRCLOSE (500,500) (100,0) (0,100) 80 CHORD;\n"
     "ARCCTRREV (500,500) (100,0) (0,100) 80; ELLIPARC (300,300) (400,300) (300,350) (1,0) (0,1);\n"
     "ELLIPARCCLOSE (300,300) (400,300) (300,350) (1,0) (0,1) PIE;\n"
     "HYPERBARC (500,500) (600,500) (500,550) (650,600) (700,700); PARABARC (500,500) (400,300) (600,300);\n"
     "POLYBEZIER 1 (0,0) (100,300) (300,300) (400,0); CONNEDGE;\n"
     "NUB 3 4 (0,0) (100,300) (300,300) (400,0) 0 0 0 1 2 2 2 0 2;\n"
     "NURB 3 3 (0,0) (500,900) (900,0) 0 0 0 1 1 1 0 1 1 0.5 1;\n"
     "TEXTFONTINDEX 2; TEXTPREC STROKE; CHAREXPAN 1.2; CHARSPACE 0.1; TEXTCOLR 3; CHARHEIGHT 30;\n"
     "CHARORI 0 1 1 0; TEXTPATH LEFT; TEXTALIGN CTR HALF 0 0; CHARSETINDEX 2; ALTCHARSETINDEX 1;\n"
     "TEXT (100,100) NOTFINAL 'not final '; APNDTEXT FINAL 'appended';\n"
     "RESTRTEXTTYPE BOXEDCAP; RESTRTEXT 200 30 (100,800) FINAL 'restricted';\n"
     "TEXTSCORETYPE 1 2; TEXTALIGN CONTHORIZ CONTVERT 0.5 0.5; TEXT (10,10) FINAL 'scored';\n"
     "ASF LINETYPEASF BUNDLED LINEWIDTHASF BUNDLED ALLFILL BUNDLED; LINEINDEX 2; FILLINDEX 2; EDGEINDEX 2;\n"
     "MARKERINDEX 3; TEXTINDEX 2; LINE (0,0) (9,9); ASF ALLLINE INDIV ALLEDGE INDIV ALLMARKER INDIV ALLTEXT INDIV;\n"
     "AUXCOLR 2; TRANSPARENCY ON; CLIPRECT (100,100) (600,600); CLIP ON; LINECLIPMODE SHAPE;\n"
     "MARKERCLIPMODE LOCUSTHENSHAPE; EDGECLIPMODE LOCUS; MITRELIMIT 4; NEWREGION; SAVEPRIMCONT 2;\n"
     "RESPRIMCONT 2; PROTREGION 1 1; GENTEXTPATHMODE OFF; TRANSPCELLCOLR ON 3;\n"
     "CELLARRAY (0,0) (300,200) (300,0) 2 2 8 1 2 3 4; GDP -3 (10,10) (20,20) 'gdp';\n"
     "INTERPINT PARALLEL (0,0) (100,0) 2 0 1 1 2; PICKID 7;\n"
     "SYMBOLLIBINDEX 1; SYMBOLCOLR 2; SYMBOLSIZE BOTH 20 20; SYMBOLORI 0 1 1 0; POLYSYMBOL 1 (50,50) (60,60);\n"
     "BEGFIGURE; LINE (0,0) (50,50); ARCCTR (50,50) (10,0) (0,10) 10; ENDFIGURE;\n"
     "BEGPROTREGION 1; LINE (0,0) (5,5); ENDPROTREGION; BEGCOMPOLINE; LINE (0,0) (5,5); ENDCOMPOLINE;\n"
     "BEGCOMPOTEXTPATH; TEXT (1,1) FINAL 'c'; ENDCOMPOTEXTPATH;\n"
     "ESCAPE 1 'escape'; MESSAGE ACTION 'message'; APPLDATA 5 'data';\n"
     "ENDPIC;\n"
     "BEGPIC 'second'; VDCEXT (0,0) (100,100); BEGPICBODY;\n"
     "BEGSEG 1; LINE (0,0) (50,50); SEGTRAN 1 1 0 0 1 5 5; SEGHIGHL 1 HIGHL; SEGDISPPRI 1 2; SEGPICKPRI 1 3;\n"
     "ENDSEG; INHFILTER LINETYPE LINEWIDTH ALLINH SEG; CLIPINH INTERSECTION;\n"
     "COPYSEG 1 0.5 0 0 0.5 10 10 YES; INHFILTER ALLLINE LINEATTR STLIST; COPYSEG 1 1 0 0 1 0 0 NO;\n"
     "BEGAPS 'part' 'grobject' STLIST; APSATTR 'region' \"5 1 1 16 4 0 0 50 50\"; BEGAPSBODY;\n"
     "LINE (0,0) (50,50); RECT (10,10) (20,20); ENDAPS;\n"
     "BEGTILEARRAY (10,10) 0 270 2 1 8 8 1 1 0 0 16 8;\n"
     "BITONALTILE 5 8 0 1 \"\" 3C3C3C3C3C3C3C3C; TILE 5 0 8 \"\" 0102030405060708; ENDTILEARRAY;\n"
     "ENDPIC; ENDMF;\n"},
    {"clear-real-vdc",
     "BEGMF 'reals'; MFVERSION 3; VDCTYPE REAL; REALPREC -32767.0 32767.0 4; INDEXPREC -127 127;\n"
     "INTEGERPREC -2147483648 2147483647; BEGPIC 'r'; COLRMODE DIRECT; VDCEXT (-1.5,2) (3.25,-0.75);\n"
     "BACKCOLR 10 20 30; BEGPICBODY; VDCREALPREC -32767.0 32767.0 4; VDCINTEGERPREC -32768 32767;\n"
     "LINECOLR 255 0 0; LINE (0.5,0.5) (1.25,-0.5) (2e0,1.5E-1); FILLCOLR 0 0 255; INTSTYLE SOLID;\n"
     "POLYGON (0,0) (1,0) (0.5,1); CIRCLE (0.5,0.5) 0.25; CHARHEIGHT 0.1; TEXT (0.1,0.1) FINAL \"double \"\"quoted\"\"\";\n"
     "CELLARRAY (0,0) (1,1) (1,0) 2 1 8 255 0 0 0 255 0; ENDPIC; ENDMF;\n"},
};

// The name becomes the file name, so it must be unique: of two seeds with the same name the later
// would overwrite the earlier. The same holds for a name that ends like the "-clear" twin of
// another.
struct Seed {
    std::string name;
    Bytes bytes;
};

// Copies by length, so zero bytes in character-encoded data survive.
Bytes asBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Builds the whole list in memory before a file is written. A part with special needs is paired
// here with its descriptor, as interiors is with patternDefinitions, and has to keep it when
// entries are moved. The raster folder matters to the tile seeds alone.
std::vector<Seed> seeds(const std::string& raster)
{
    std::vector<Seed> s = {
        {"lines", onePicture(lines)},
        {"areas", onePicture(areas)},
        {"curves", onePicture(curves)},
        {"texts", onePicture(texts)},
        {"text-pieces-changing", onePicture(textPiecesChanging, [](M& f) { f.e(2, 2, P().i(1)); })},
        {"cells-gdp-symbols", onePicture(otherPrimitives)},
        {"figures", onePicture(figures)},
        {"interiors", onePicture(interiors, patternDefinitions)},
        {"line-styles", onePicture(lineStyles, lineTypeDefinitions)},
        {"bundles", onePicture(bundles, representations)},
        {"colour-rgb", colourModels()},
        {"segments-state-list", segments(0)},
        {"segments-intersection", segments(1)},
        {"clipping", clipping()},
        {"structures-state-list", structures(0)},
        {"structures-body", structures(1)},
        {"escapes", onePicture(escapes)},
        {"tiles-indexed", indexedTiles()},
        {"descriptors", descriptors()},
        {"named-pictures", namedPictures()},
    };
    for (int font = 1; font <= 6; ++font)
        s.push_back({"text-layer-font-" + std::to_string(font), onePicture(textLayer(font), None, textLayerDescriptor)});
    // Six models by three precisions give 18 seeds.
    for (int model = 1; model <= 6; ++model)
        for (int precision : {8, 16, 32})
            s.push_back({"colour-model-" + std::to_string(model) + "-" + std::to_string(precision),
                         colourModel(model, precision)});
    s.push_back({"character-shapes", asBytes(characterMetafile(false, characterShapes))});
    s.push_back({"character-attributes", asBytes(characterMetafile(false, characterAttributes))});
    s.push_back({"character-structures", asBytes(characterMetafile(false, characterStructures))});
    // The flags follow the bodies: true for characterDirect here, and a true third argument for
    // characterReals on the next line.
    s.push_back({"character-direct", asBytes(characterMetafile(true, characterDirect))});
    s.push_back({"character-reals", asBytes(characterMetafile(false, characterReals, true))});
    s.push_back({"character-tiles", asBytes(characterMetafile(false, characterTiles))});
    s.push_back({"character-element-list",
                 asBytes(characterMetafile(false, characterShapes, false, characterElementList()))});
    // A stray byte before the proper close tests an opcode the reader cannot know; the next seed
    // ends in ESC Y, so its list is not closed properly.
    s.push_back({"character-element-list-unknown-opcode",
                 asBytes(characterMetafile(false, characterShapes, false, characterElementList("\x2e\x1b\\")))});
    s.push_back({"character-element-list-bad-end",
                 asBytes(characterMetafile(false, characterShapes, false, characterElementList("\x1bY")))});
    {
        // The file ends inside the list.
        const std::string open = characterElementList("");
        const std::string whole = characterMetafile(false, characterShapes, false, open);
        // Finds the unclosed list in the finished metafile and keeps the text up to its last byte.
        // The picture data that characterMetafile wrote after it is cut off.
        s.push_back({"character-element-list-cut", asBytes(whole.substr(0, whole.find(open) + open.size()))});
    }
    for (const auto& text : ClearTextSeeds)
        s.push_back({text[0], asBytes(text[1])});
    for (int precision : {8, 16, 32})
        s.push_back({"colour-index-" + std::to_string(precision), indexedColours(precision)});
    // The form is used as an index into the four rows of realVdc without a range test, so the two
    // counts have to agree.
    for (int form = 0; form < 4; ++form)
        s.push_back({"real-vdc-" + std::to_string(form), realVdc(form)});
    for (int bits : {8, 16, 24, 32})
        for (int real : {0, 1})
            s.push_back({"precisions-" + std::to_string(bits) + "-" + std::to_string(real), precisions(bits, real)});
    // Four kinds by four paths. The line direction follows the path, 0 for even and 1 for odd, so
    // the geometry moves between two opposite corners.
    for (int kind = 0; kind < 4; ++kind)
        for (int path = 0; path < 4; ++path)
            s.push_back({"tiles-" + std::to_string(kind) + "-" + std::to_string(path),
                         tiles(raster, path, path % 2 == 0 ? 0 : 1, kind)});
    return s;
}

// Opened as binary so that line feeds and zero bytes are written unchanged. The folder is not
// created here; if it is missing, the stream fails and the result is false.
bool write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: metafile_seeds <output folder> <raster fixture folder>\n");
        return 1;
    }
    const std::string out = argv[1];
    int clear = 0;
    const std::vector<Seed> all = seeds(argv[2]);
    for (const Seed& seed : all) {
        // Stops at the first file that cannot be written and leaves the earlier ones in place.
        if (!write(out + "/" + seed.name + ".cgm", std::string(seed.bytes.begin(), seed.bytes.end())))
            return 1;
        std::string unsupported;
        const std::string text = binaryToClearText(seed.bytes, &unsupported);
        // An empty text means the seed has no clear-text twin. That is not an error: the seed's
        // own file is already written, and it is merely left out of the second count.
        if (!text.empty()) {
            if (!write(out + "/" + seed.name + "-clear.cgm", text))
                return 1;
            ++clear;
        }
    }
    std::printf("%zu metafiles, %d clear-text twins\n", all.size(), clear);
    return 0;
}
