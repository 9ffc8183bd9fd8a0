/*
 * Writes small netpbm files from byte strings, reads them back through readNetpbm and checks width
 * and pixels, where a refused file gives width 0 and no pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netpbm_image.h"

using testfiles::Image;
using testfiles::readNetpbm;

TEST(NetpbmImage, ReadsWholeImagesAndRefusesShortOnes)
{
    // Bitmap rows are padded to whole bytes, high bit first: 9 pixels take the two bytes 80 80,
    // which set pixels 0 and 8. Byte 20 after the header is pixel data and sets pixel 2, though it
    // is also a space.
    const struct {
        const char* name;
        std::string bytes;
        int width;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"pixmap", std::string("P6 2 1 255\n") + std::string("\x01\x02\x03\x04\x05\x06", 6), 2,
         {0x010203, 0x040506}},
        {"bitmap", std::string("P4 9 1\n") + std::string("\x80\x80", 2), 9, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"bitmap whose first byte is a space", std::string("P4 8 1\n") + std::string("\x20", 1), 8,
         {0, 0, 1, 0, 0, 0, 0, 0}},
        {"bitmap rows short", std::string("P4 16 2\n") + std::string("\xff\xff\xff", 3), 0, {}},
        {"pixmap rows short", std::string("P6 2 2 255\n") + std::string(9, '\x10'), 0, {}},
        {"grey map", std::string("P5 1 1 255\n\x7f"), 0, {}},
        {"header cut", "P6 4", 0, {}},
        {"empty", "", 0, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const Image im = readNetpbm(testfiles::writeTemp("netpbm-" + std::to_string(n++) + ".pnm", c.bytes));
        EXPECT_EQ(im.width, c.width) << c.name;
        EXPECT_EQ(im.pixels, c.pixels) << c.name;
    }
}
