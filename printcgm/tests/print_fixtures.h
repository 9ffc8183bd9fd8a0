// Binary metafiles of known shape for the printing tests: black filled
// rectangles (as polygons) in a 20000 x 10000 VDC extent.
#pragma once
#include <string>

#include "cgm_builder.h"

namespace printfixtures {

inline BinaryCgm& Descriptor(BinaryCgm& cgm)
{
    cgm.beginMetafile("printcgm test");
    return cgm.version(1);
}

inline void Picture(BinaryCgm& cgm, const std::string& name, int left, int bottom, int right, int top)
{
    cgm.beginPicture(name);
    BinaryCgm::Bytes mode, extent;
    BinaryCgm::i16(mode, 1); // COLOUR SELECTION MODE direct
    cgm.element(el::COLOUR_SELECTION_MODE, mode);
    for (int v : {0, 0, 20000, 10000})
        BinaryCgm::i16(extent, v);
    cgm.element(el::VDC_EXTENT, extent);
    cgm.beginPictureBody();
    if (right > left) {
        BinaryCgm::Bytes style, colour, polygon;
        BinaryCgm::i16(style, 1); // INTERIOR STYLE solid
        cgm.element(el::INTERIOR_STYLE, style);
        for (int c : {0, 0, 0})
            BinaryCgm::i8(colour, c); // FILL COLOUR black
        cgm.element(el::FILL_COLOUR, colour);
        for (int v : {left, bottom, right, bottom, right, top, left, top})
            BinaryCgm::i16(polygon, v);
        cgm.element(el::POLYGON, polygon); // POLYGON: the most basic filled primitive
    }
    cgm.endPicture();
}

inline std::string Text(const BinaryCgm& cgm)
{
    return std::string(cgm.data.begin(), cgm.data.end());
}

// One picture, a rectangle over the whole extent (twice as wide as high).
inline std::string WideRectangle()
{
    BinaryCgm cgm;
    Descriptor(cgm);
    Picture(cgm, "wide", 0, 0, 20000, 10000);
    cgm.endMetafile();
    return Text(cgm);
}

// Two pictures: the left half, then the right half. Printing only the first
// inks the left half of the 2:1 picture; both on top of each other would
// ink the whole.
inline std::string TwoPictures()
{
    BinaryCgm cgm;
    Descriptor(cgm);
    Picture(cgm, "left", 0, 0, 10000, 10000);
    Picture(cgm, "right", 10000, 0, 20000, 10000);
    cgm.endMetafile();
    return Text(cgm);
}

// One picture with nothing in its body.
inline std::string EmptyPicture()
{
    BinaryCgm cgm;
    Descriptor(cgm);
    Picture(cgm, "empty", 0, 0, 0, 0);
    cgm.endMetafile();
    return Text(cgm);
}

} // namespace printfixtures
