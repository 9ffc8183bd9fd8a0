// Hand-made pictures for the import tests: a 1000 x 1000 VDC picture with a
// given body, written to a temporary file, and the texts of its comments.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "import_host.h"
#include "test_files.h"

namespace importhost {

inline std::string picture(const std::string& name, const std::function<void(BinaryCgm&)>& body)
{
    BinaryCgm m;
    BinaryCgm::Bytes extent;
    for (int v : {0, 0, 1000, 1000})
        BinaryCgm::i16(extent, v);
    m.beginMetafile(name).version(1);
    m.beginPicture(name).element(el::VDC_EXTENT, extent).beginPictureBody();
    body(m);
    m.endPicture().endMetafile();
    return windowsPath(testfiles::writeTemp(name + ".cgm", m.data));
}

inline BinaryCgm::Bytes colour(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b)}; }

// The data of every GDI comment record, in metafile order.
inline std::vector<std::string> comments(const std::vector<Record>& list)
{
    std::vector<std::string> out;
    for (const Record& r : list) {
        if (r.type != EMR_GDICOMMENT)
            continue;
        uint32_t size;
        std::memcpy(&size, r.data.data(), 4);
        out.emplace_back(reinterpret_cast<const char*>(r.data.data()) + 4, size);
    }
    return out;
}

}  // namespace importhost
