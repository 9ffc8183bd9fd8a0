// Packer of the CompoundFontFile: fontpack OUT MEMBER... where each member is
// FILE or NAME=FILE (NAME defaults to the file's base name).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "olf_format.h"

namespace {
// Big-endian whatever the host: 0x01020304 is stored as 01 02 03 04.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}
}

int main(int argc, char** argv)
{
    namespace cf = olf::compound;
    if (argc < 3) {
        std::fprintf(stderr, "usage: fontpack OUT [NAME=]FILE...\n");
        return 2;
    }
    struct Member {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Member> members;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i], file = arg, name;
        // The first '=' splits the argument, so a file whose path contains one must be given in
        // the NAME=FILE form.
        const size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            name = arg.substr(0, eq);
            file = arg.substr(eq + 1);
        } else {
            const size_t slash = file.find_last_of("/\\");
            name = slash == std::string::npos ? file : file.substr(slash + 1);
        }
        // A name must be shorter than its field, so the zero padding added below leaves at least
        // one terminating zero.
        if (name.empty() || name.size() >= size_t(cf::NameSize) || name.find_first_of("/\\") != std::string::npos) {
            std::fprintf(stderr, "fontpack: member name '%s': 1 to %d characters, no separators\n", name.c_str(),
                         cf::NameSize - 1);
            return 1;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "fontpack: cannot read %s\n", file.c_str());
            return 1;
        }
        members.push_back({name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    if (members.size() > size_t(cf::MaxMembers)) {
        std::fprintf(stderr, "fontpack: more than %d members\n", cf::MaxMembers);
        return 1;
    }
    // The layout is the magic, a zero word, the member count, the table of entries and then the
    // member bytes.
    std::vector<uint8_t> out(cf::Magic, cf::Magic + 4);
    put32(out, 0);
    put32(out, uint32_t(members.size()));
    // Offsets count from the start of the file. With two members the first one starts at
    // HeaderSize + 2 * EntrySize. The sum is 64 bits wide so that it cannot wrap before the limit
    // is tested.
    uint64_t offset = cf::HeaderSize + uint64_t(cf::EntrySize) * members.size();
    for (const Member& m : members) {
        // Keeps offsets and sizes within a signed 32-bit value.
        if (offset + m.bytes.size() > 0x7FFFFFFF) {
            std::fprintf(stderr, "fontpack: members exceed 2 GiB\n");
            return 1;
        }
        put32(out, uint32_t(offset));
        put32(out, uint32_t(m.bytes.size()));
        std::string name = m.name;
        name.resize(cf::NameSize, '\0');
        out.insert(out.end(), name.begin(), name.end());
        offset += m.bytes.size();
    }
    // Must follow the table's order with no gaps, or the offsets already written would point at
    // the wrong bytes.
    for (const Member& m : members)
        out.insert(out.end(), m.bytes.begin(), m.bytes.end());
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!file) {
        std::fprintf(stderr, "fontpack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
