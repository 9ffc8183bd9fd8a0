// Walks a large generated metafile through the element loop and reports
// the throughput. A benchmark, not a test: run it by hand.
//   bench_element_loop [megabytes] [binary|clear]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "interpreter/front/front.h"
#include "interpreter/records/output_state.h"

namespace {
// Builds the binary drawing in memory: a fixed polyline, polygon and text, repeated with changing
// colours until the size is reached.
std::vector<uint8_t> makeMetafile(size_t megabytes)
{
    BinaryCgm m;
    m.beginMetafile("benchmark").version(1);
    m.beginPicture("big").beginPictureBody();
    BinaryCgm::Bytes polyline, polygon, text, colour;
    for (int i = 0; i < 100; ++i) {
        // The remainder keeps each coordinate below 30000, within a signed 16-bit number.
        BinaryCgm::i16(polyline, (i * 37) % 30000);
        BinaryCgm::i16(polyline, (i * 91) % 30000);
    }
    for (int i = 0; i < 50; ++i) {
        BinaryCgm::i16(polygon, (i * 53) % 30000);
        BinaryCgm::i16(polygon, (i * 17) % 30000);
    }
    // Position (100, 200), then 1 as the final flag, then the string; the clear-text version
    // spells the flag as "final".
    BinaryCgm::i16(text, 100);
    BinaryCgm::i16(text, 200);
    BinaryCgm::i16(text, 1);
    BinaryCgm::str(text, "Benchmark text of a technical drawing");
    const size_t target = megabytes << 20;
    // The size is checked once per group of five elements, so the file ends up slightly larger
    // than asked for.
    for (int k = 0; m.data.size() < target; ++k) {
        colour.assign(1, uint8_t(k & 0xFF));
        m.element(5, 4, colour);        // LINE COLOUR
        m.element(4, 1, polyline);      // POLYLINE
        m.element(5, 23, colour);       // FILL COLOUR
        m.element(4, 7, polygon);       // POLYGON
        m.element(4, 4, text);          // TEXT
    }
    m.endPicture().endMetafile();
    return m.data;
}

// The same drawing in the clear-text encoding.
std::vector<uint8_t> makeClearText(size_t megabytes)
{
    std::string polyline = "LINE";
    for (int i = 0; i < 100; ++i)
        polyline += " (" + std::to_string((i * 37) % 30000) + ", " + std::to_string((i * 91) % 30000) + ")";
    polyline += ";\n";
    std::string polygon = "POLYGON";
    for (int i = 0; i < 50; ++i)
        polygon += " " + std::to_string((i * 53) % 30000) + "," + std::to_string((i * 17) % 30000);
    polygon += ";\n";
    const std::string text = "TEXT (100, 200) final 'Benchmark text of a technical drawing';\n";
    std::string m = "BEGMF 'benchmark';\nMFVERSION 1;\nBEGPIC 'big';\nBEGPICBODY;\n";
    const size_t target = megabytes << 20;
    // Coordinates take more bytes as text than in binary, so a file of the same size holds fewer
    // groups. The MB/s of the two encodings do not compare the same amount of drawing.
    for (int k = 0; m.size() < target; ++k) {
        const std::string colour = std::to_string(k & 0xFF);
        m += "LINECOLR " + colour + ";\n" + polyline + "FILLCOLR " + colour + ";\n" + polygon + text;
    }
    m += "ENDPIC;\nENDMF;\n";
    return std::vector<uint8_t>(m.begin(), m.end());
}

// Runs one complete session and returns its seconds: create, set options, attach a driver, open
// and attach the file, walk the first picture, close. The setup is timed too, which is why the
// file should be large. Any failure ends the program.
double walk(const std::string& path)
{
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    FrontWord words[8] = {0, 0};
    int count = 2;
    vrnCommand(nullptr, CmdCreate, &count, words, &status);
    // The create command leaves the new handle in the second word.
    auto* handle = reinterpret_cast<OutputState*>(words[1]);
    auto option = [&](int code, FrontWord v) { vrnSetOption(handle, code, 1, &v, &status); };
    option(OptVdcClamp, 32);
    option(OptMaxPointsPerCall, 1024);
    option(OptMemoryInput, 4096);
    // No entry is filled in, so no output routine of the benchmark adds to the time. Static, so
    // the address given to the driver stays valid.
    static OutputDriverTable table{};
    FrontWord driver[4] = {reinterpret_cast<FrontWord>("400"), reinterpret_cast<FrontWord>(&table), 0, 1};
    vrnCommand(handle, CmdAttachDriver, &count, driver, &status);
    int encoding = 0;
    FILE* stream = nullptr;
    if (vrnOpenFile(handle, path.c_str(), &encoding, &stream) != 0) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    FrontWord attach[4] = {reinterpret_cast<FrontWord>(stream), encoding, 1024, 0};
    vrnCommand(handle, CmdAttachMetafile, &count, attach, &status);
    FrontWord pictures[2] = {1, 1};
    vrnCommand(handle, CmdPicturesByNumber, &count, pictures, &status);
    // Saved here because the close command writes its own result into status.
    int final = status;
    vrnCommand(handle, CmdClose, &count, words, &status);
    if (final != 0) {
        std::fprintf(stderr, "walk ended with status %d\n", final);
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

int main(int argc, char** argv)
{
    // In megabytes of 1 << 20 bytes. With 0 the file has a picture without elements.
    size_t megabytes = argc > 1 ? size_t(std::atoi(argv[1])) : 50;
    const bool clear = argc > 2 && std::string(argv[2]) == "clear";
    std::vector<uint8_t> data = clear ? makeClearText(megabytes) : makeMetafile(megabytes);
    std::string path = "bench_element_loop.cgm";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(data.data(), 1, data.size(), out) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::fclose(out);
    double best = 1e30;
    // The fastest of five runs counts, as it is the one least disturbed by a cold file cache or
    // other load.
    for (int run = 0; run < 5; ++run) {
        double seconds = walk(path);
        if (seconds < best)
            best = seconds;
    }
    std::remove(path.c_str());
    // The real size of the data, not the requested one.
    double mb = double(data.size()) / (1 << 20);
    std::printf("%s: %.1f MB walked in %.3f s: %.0f MB/s\n", clear ? "clear text" : "binary", mb, best, mb / best);
    return 0;
}
