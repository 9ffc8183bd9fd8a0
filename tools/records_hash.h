// A hash of a metafile's records, to compare what two builds record for the
// same input (tools/bench_import, tools/bench_tiles).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// GDI leaves whatever followed the terminator in the name fields of a
// font creation record, and in its closing padding: those bytes are cleared
// before hashing.
inline void clearFontNameTails(std::vector<uint8_t>& bits)
{
    struct Field {
        size_t offset, characters;
    };
    static const Field names[] = {
        {offsetof(EMREXTCREATEFONTINDIRECTW, elfw.elfLogFont.lfFaceName), LF_FACESIZE},
        {offsetof(EMREXTCREATEFONTINDIRECTW, elfw.elfFullName), LF_FULLFACESIZE},
        {offsetof(EMREXTCREATEFONTINDIRECTW, elfw.elfStyle), LF_FACESIZE}};
    for (size_t at = 0; at + 8 <= bits.size();) {
        uint32_t type, size;
        std::memcpy(&type, &bits[at], 4);
        std::memcpy(&size, &bits[at + 4], 4);
        if (size < 8 || size > bits.size() - at)
            break;
        if (type == EMR_EXTCREATEFONTINDIRECTW && size >= sizeof(EMREXTCREATEFONTINDIRECTW)) {
            for (const Field& f : names) {
                uint8_t* name = &bits[at + f.offset];
                size_t k = 0;
                while (k < f.characters && (name[2 * k] || name[2 * k + 1]))
                    ++k;
                std::memset(name + 2 * k, 0, 2 * (f.characters - k));
            }
            const size_t padding = offsetof(EMREXTCREATEFONTINDIRECTW, elfw.elfPanose) + sizeof(PANOSE);
            std::memset(&bits[at + padding], 0, size - padding);
        }
        at += size;
    }
}

// FNV-1a over the metafile's records, header included; 0 when they cannot be read.
inline uint64_t recordsHash(HENHMETAFILE metafile)
{
    UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    std::vector<uint8_t> bits(size);
    if (size == 0 || GetEnhMetaFileBits(metafile, size, bits.data()) != size)
        return 0;
    clearFontNameTails(bits);
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : bits)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}
