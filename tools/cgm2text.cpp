// Writes a binary metafile in the clear-text encoding. Run by hand:
//   cgm2text <binary.cgm> <clear.cgm>
// Exit 2 names the first element it cannot write.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clear_text_writer.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cgm2text <binary.cgm> <clear.cgm>\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> binary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string unsupported;
    const std::string text = binaryToClearText(binary, &unsupported);
    if (text.empty()) {
        std::fprintf(stderr, "%s: cannot write element %s\n", argv[1], unsupported.c_str());
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    return out ? 0 : 1;
}
