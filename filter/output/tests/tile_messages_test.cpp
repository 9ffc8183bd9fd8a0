// What the JPEG and PNG decoders have to say about a bad tile goes to the
// interpreter's trace and console function, and nothing to stderr (a host
// of the library has no use for it there).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "output/raster/tile_images.h"
#include "interpreter/records/console.h"
#include "test_files.h"
#include "trace_capture.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// A global, because the console function gets the text and no pointer to the test's own data.
std::string g_console;
void keepConsole(const char* text) { g_console += text; }

// Standard error into a file for the life of the object.
struct StderrCapture {
    std::string path;
    int saved = -1;
    // The redirection works on the file descriptor, so it also catches what a C library writes to
    // stderr. Flushing first sends earlier text to the old target, and the duplicate in saved
    // keeps that target open for stop().
    explicit StderrCapture(const std::string& name) : path(testfiles::tempPath(name))
    {
        std::fflush(stderr);
        saved = dup(fileno(stderr));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            dup2(fileno(f), fileno(stderr));
            std::fclose(f);
        }
    }
    // Flushes before switching back, so that buffered text still lands in the file. Setting saved
    // to -1 lets the destructor call this again without restoring twice.
    std::string stop()
    {
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, fileno(stderr));
            close(saved);
            saved = -1;
        }
        const Bytes b = testfiles::readAll(path);
        return std::string(b.begin(), b.end());
    }
    ~StderrCapture() { stop(); }
};

std::string raster(const std::string& name) { return std::string(CGM_GENERATED_DIR) + "/raster/" + name; }

}  // namespace

TEST(TileMessages, BadJpegAndPngTilesReportThroughTheTraceAndTheConsole)
{
    const Bytes jpeg = testfiles::readAll(raster("photo48x32.jpg"));
    const Bytes png = testfiles::readAll(raster("photo48x32.png"));
    ASSERT_GT(jpeg.size(), 100u);
    ASSERT_GT(png.size(), 100u);
    // The 64 equal bytes fail at the signature, while the halved files start validly and fail
    // later, in the middle of reading.
    struct Case {
        const char* name;
        bool isJpeg;
        Bytes data;
        const char* message;   // part of what the decoder reports
    } cases[] = {
        {"not a JPEG", true, Bytes(64, 0x5A), "JPEG"},
        {"JPEG cut short", true, Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)), "JPEG"},
        {"not a PNG", false, Bytes(64, 0x5A), "libpng read error"},
        {"PNG cut short", false, Bytes(png.begin(), png.begin() + long(png.size() / 2)), "libpng read error"},
    };
    for (const Case& c : cases) {
        LayerFixture f;
        TraceCapture trace(c.name);
        ASSERT_NE(trace.stream, nullptr);
        f.os->traceSwitch = 1;
        f.os->traceStream = trace.stream;
        const std::string in = testfiles::writeTemp("tile-message.bin", c.data);
        const std::string raw = testfiles::tempPath("tile-message.raw");
        g_console.clear();
        const ConsoleSink earlier = setConsoleSink(keepConsole);
        StderrCapture err("tile-message-stderr.txt");
        int32_t rowBytes = -1;
        if (c.isJpeg)
            readJpegTile(in.c_str(), raw.c_str(), &rowBytes, 1 << 24);
        else
            readPngTile(in.c_str(), raw.c_str(), &rowBytes, 1 << 24);
        // Ends the capture before the checks, so a failed expectation cannot write into the
        // captured file.
        const std::string leaked = err.stop();
        setConsoleSink(earlier);
        // The trace object is destroyed before the fixture, so the fixture must not keep its
        // stream.
        f.os->traceStream = nullptr;
        EXPECT_EQ(leaked, "") << c.name;
        EXPECT_NE(g_console.find(c.message), std::string::npos) << c.name << ": " << g_console;
        // The two must match exactly, so a message sent to one of them alone, or sent twice to
        // one, fails here.
        EXPECT_EQ(trace.text(), g_console) << c.name;
        // The value started at -1, so 0 shows that the failed PNG read did set it.
        if (!c.isJpeg)
            EXPECT_EQ(rowBytes, 0) << c.name;
        std::remove(in.c_str());
        std::remove(raw.c_str());
    }
}
