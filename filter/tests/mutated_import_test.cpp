// Every real file, mutated with a fixed seed (bit flips, byte runs, cut,
// repeated and spliced elements), through ImportGR with Display 3: each
// variant ends with a filter result code within a time bound, leaves no
// window shown and no metafile behind a failure; a metafile made stays
// within a size bound of its input's and plays back within the time bound.
// The small files that once broke those bounds go through the same checks.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hostile_pictures.h"
#include "import_host.h"
#include "run_watchdog.h"
#include "test_files.h"

using namespace importhost;

namespace {
using Bytes = std::vector<uint8_t>;

constexpr int VariantsPerFile = 12;
constexpr DWORD ImportTimeLimitMs = 30000;
// A metafile's bytes: what a picture's cell image may take (colour and
// mask, 32 MiB each) and a generous multiple of the input; a dash or
// coordinate bomb of a few hundred bytes once made 250 MB.
constexpr uint64_t MetafileFixedBytes = 72ull << 20;
constexpr uint64_t MetafileBytesPerInputByte = 256;

uint64_t metafileBytes(HENHMETAFILE metafile) { return GetEnhMetaFileBits(metafile, 0, nullptr); }

// Where each element of a binary metafile starts (header word: class 4
// bits, id 7 bits, length 5 bits, 31 announcing long-form partitions whose
// word holds a continuation bit and 15 bits of length), up to the first
// header that does not fit.
std::vector<size_t> elementStarts(const Bytes& b)
{
    std::vector<size_t> starts;
    size_t at = 0;
    while (at + 2 <= b.size()) {
        starts.push_back(at);
        size_t p = at + 2;
        size_t length = b[at + 1] & 31;
        bool more = false;
        if (length == 31) {
            do {
                if (p + 2 > b.size())
                    return starts;
                uint16_t word = uint16_t(b[p] << 8 | b[p + 1]);
                more = (word & 0x8000) != 0;
                p += 2 + (word & 0x7FFF) + (word & 1);
            } while (more);
        } else {
            p += length + (length & 1);
        }
        if (p > b.size())
            return starts;
        at = p;
    }
    return starts;
}

struct Mutator {
    std::mt19937 random;
    explicit Mutator(uint32_t seed) : random(seed) {}

    size_t below(size_t n) { return n ? size_t(random()) % n : 0; }

    Bytes variant(const Bytes& file, const Bytes& other, int kind)
    {
        Bytes b = file;
        std::vector<size_t> starts = elementStarts(b);
        auto elementAt = [&](const Bytes& from, const std::vector<size_t>& s, size_t i) {
            size_t end = i + 1 < s.size() ? s[i + 1] : from.size();
            return Bytes(from.begin() + long(s[i]), from.begin() + long(end));
        };
        switch (kind % 6) {
        case 0:   // bit flips
            for (size_t n = 1 + below(8); n > 0; --n)
                b[below(b.size())] ^= uint8_t(1u << below(8));
            break;
        case 1: {   // a run of one byte value
            static const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80};
            size_t at = below(b.size());
            size_t run = 1 + below(64);
            uint8_t value = below(5) == 4 ? uint8_t(random()) : values[below(4)];
            for (size_t i = at; i < b.size() && i < at + run; ++i)
                b[i] = value;
            break;
        }
        case 2:   // an element cut out
            if (starts.size() > 2) {
                size_t i = 1 + below(starts.size() - 1);
                Bytes e = elementAt(file, starts, i);
                b.erase(b.begin() + long(starts[i]), b.begin() + long(starts[i] + e.size()));
            }
            break;
        case 3:   // an element repeated
            if (!starts.empty()) {
                size_t i = below(starts.size());
                Bytes e = elementAt(file, starts, i);
                b.insert(b.begin() + long(starts[i]), e.begin(), e.end());
            }
            break;
        case 4: {   // an element of another file spliced in
            std::vector<size_t> otherStarts = elementStarts(other);
            if (!starts.empty() && !otherStarts.empty()) {
                Bytes e = elementAt(other, otherStarts, below(otherStarts.size()));
                size_t at = starts[below(starts.size())];
                b.insert(b.begin() + long(at), e.begin(), e.end());
            }
            break;
        }
        default:   // cut at an element boundary, then one byte flipped
            if (starts.size() > 1)
                b.resize(starts[1 + below(starts.size() - 1)]);
            if (!b.empty())
                b[below(b.size())] ^= uint8_t(random());
            break;
        }
        return b;
    }
};

BOOL CALLBACK countOwnWindow(HWND w, LPARAM seen)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w))
        ++*reinterpret_cast<int*>(seen);
    return TRUE;
}


bool isFilterResult(int32_t r)
{
    for (int32_t known : {0, 5311, 5355, 5381, 5383, 5813})
        if (r == known)
            return true;
    return false;
}

// One input through ImportGR and, when it drew, through playback; true
// when it drew.
bool importAndPlay(RunWatchdog& watchdog, const std::string& name, const Bytes& input)
{
    std::string path = windowsPath(testfiles::writeTemp(name, input));
    Import im;
    watchdog.begin("import of " + path);
    importFile(path, &im);
    watchdog.end();
    EXPECT_TRUE(isFilterResult(im.result)) << path << ": " << im.result;
    if (im.result == 0) {
        EXPECT_NE(im.metafile, nullptr) << path;
    } else {
        EXPECT_EQ(im.metafile, nullptr) << path;
    }
    int shown = 0;
    EnumWindows(countOwnWindow, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(shown, 0) << path << ": Display 3 shows no window";
    if (im.result != 0 || !im.metafile)
        return false;
    const uint64_t bytes = metafileBytes(im.metafile);
    EXPECT_LE(bytes, MetafileFixedBytes + MetafileBytesPerInputByte * input.size())
        << path << ": a metafile of " << bytes << " bytes from " << input.size();
    // Played as a viewer shows it (a far coordinate once took minutes here).
    watchdog.begin("playback of " + path);
    render(im.metafile, 800, 800);
    watchdog.end();
    return true;
}
}

TEST(MutatedImport, EveryVariantEndsWithAResultCodeAndNoWindow)
{
    ASSERT_NE(filter().importGR, nullptr) << "cannot load " << dllPath();
    std::vector<Bytes> files;
    for (const auto& path : testfiles::corpusFiles())
        files.push_back(testfiles::readAll(path));
    ASSERT_FALSE(files.empty());
    RunWatchdog watchdog(ImportTimeLimitMs);
    Mutator mutate(20261219);
    int imported = 0;
    int drawn = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        for (int v = 0; v < VariantsPerFile; ++v) {
            Bytes variant = mutate.variant(files[f], files[(f + 1) % files.size()], v);
            std::string name = "mutated-" + std::to_string(f) + "-" + std::to_string(v) + ".cgm";
            drawn += importAndPlay(watchdog, name, variant) ? 1 : 0;
            ++imported;
        }
    }
    EXPECT_EQ(imported, int(files.size()) * VariantsPerFile);
    // Most mutations hit drawing data, not the structure: many still draw.
    EXPECT_GT(drawn, imported / 4);
    std::printf("%d variants imported, %d drew a picture\n", imported, drawn);
    EXPECT_TRUE(importAndPlay(watchdog, "mutated-far-dashes.cgm", hostile::farDashes()));
    EXPECT_TRUE(importAndPlay(watchdog, "mutated-far-point.cgm", hostile::farPoint()));
}
