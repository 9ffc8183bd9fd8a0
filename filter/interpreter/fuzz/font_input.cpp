/*
 * Splits a fuzz input into run settings, a text and a font file, then sends the text down one of
 * two routes that end in the same checking sink. A compound file with flag bit 4 is placed in a
 * folder for the font manager, while other input is loaded with olf_load_Font and measured and
 * drawn by the renderer directly. The sink has no context argument, so it reaches the result
 * through a global pointer that must be set before anything can draw. The transform, hinting and
 * renderer outlive a run and are refilled for the next one.
 */
#include "font_input.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "fonts/files/compound_file.h"
#include "fonts/files/font_messages.h"
#include "fonts/files/outline_font.h"
#include "fonts/manager/font_manager.h"
#include "fonts/render/glyph_renderer.h"
#include "scratch_file.h"

namespace {
// Null outside a run. checkingSink dereferences it without a test, so a call that may draw belongs
// between the assignments in runFontInput.
FontRun* current = nullptr;

// Any contract break is a finding: libFuzzer sees the abort.
void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "font_fuzz: sink received %s\n", what);
        std::abort();
    }
}

// Checks and reads every coordinate (the sanitizers see the buffer), and
// keeps an outline font's contours until 'm' as the real sinks do.
int checkingSink(int opcode, int32_t count, int16_t* coordinates, int kind, int strokeFlag, int depth)
{
    require(opcode == 'l' || opcode == 'm', "an unknown opcode");
    require(count >= 0 && count <= MaxPathCoordinates, "a coordinate count out of range");
    require(count % 2 == 0, "an odd coordinate count");
    require(count == 0 || coordinates, "coordinates without a buffer");
    require(kind == 0 || kind == 1, "an unknown font kind");
    require(depth >= 0 && depth <= ContourStackSize, "a contour depth out of range");
    (void)strokeFlag;
    // volatile keeps the compiler from dropping a loop whose reads are its purpose.
    volatile int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum = sum + coordinates[i];
    ++current->sinkCalls;
    current->coordinates += count;
    // The answer is the number of coordinates held back: an 'l' with 12 coordinates of kind 1
    // returns 12, while kind 0 or an 'm' returns 0.
    return opcode == 'l' && kind ? count : 0;
}

void quiet(const char*, const char*) {}

void advancePen(int32_t, int32_t width, float* penX, float* penY);

GlyphTransform transform;
int16_t hinting;
// The transform and hinting are held by address, so later writes to those globals reach the
// renderer without rebuilding it.
GlyphRenderer renderer = [] {
    GlyphRenderer r{};
    r.messagePrefix = "kqrOlf";
    r.transform = &transform;
    r.advance = advancePen;
    r.sink = checkingSink;
    r.fontHinting = &hinting;
    r.grownAt = -1;
    return r;
}();

void advancePen(int32_t, int32_t width, float* penX, float* penY)
{
    *penX += transform.m11 * float(width);
    *penY += transform.m21 * float(width);
}

// Fills the matrix and its inverse. Cap height 700, height 350 and shape 0x3F give scale 0.5 and
// expansion 64/64 = 1, so m11 and m22 are 0.5 and i11 is 2. On false the caller skips drawing but
// still reports the font as loaded.
bool setTransform(const OutlineFont* font, int32_t height, uint8_t shape)
{
    const int cap = font->header[olf::CapHeight];
    if (cap == 0)
        return false;
    const double scale = double(height) / cap;
    // Adding one keeps the expansion between 1/64 and 2, so it cannot make the determinant zero; a
    // height of 0 does.
    const double expansion = ((shape & 0x7F) + 1) / 64.0;
    const double shear = shape & 0x80 ? 0.5 : 0.0;
    GlyphTransform& t = transform;
    t.m11 = float(expansion * scale);
    t.m12 = float(shear * scale);
    t.m21 = 0.0f;
    t.m22 = float(scale);
    const double det = double(t.m11) * t.m22 - double(t.m21) * t.m12;
    if (det == 0)
        return false;
    t.i11 = float(t.m22 / det);
    t.i12 = float(-t.m12 / det);
    t.i21 = float(-t.m21 / det);
    t.i22 = float(t.m11 / det);
    return std::isfinite(t.i11) && std::isfinite(t.i22);
}

// The compound file as the font manager's "gravfilt.fnt": a text set in one
// of its fonts, boxed, measured and drawn as the library's callers do;
// false when the font could not be set.
bool throughManager(const std::string& folder, const std::string& text, int member, int32_t height, int32_t angle,
                    uint8_t flags, uint8_t shape, float* width)
{
    static const char* const names[] = {"Helvetica", "Courier Bold", "Times-Italic", "Hershey Simplex Roman",
                                        "OCRB", "Symbol"};
    if (kqr_font_Init(folder.c_str()) != 0)
        return false;
    kqrSetGlyphSink(checkingSink);
    kqr_set_FontHinting(flags & 4 ? 1 : 0);
    kqr_set_TrueTypeMode(flags & 0x80 ? 1 : 0);
    kqr_set_CharacterHeight(height);
    const double a = angle * 3.14159265358979 / 180.0;
    const float shear = shape & 0x80 ? 0.5f : 0.0f;
    kqr_set_CharacterVectors(float(std::cos(a)), float(std::sin(a)), float(-std::sin(a)) + shear, float(std::cos(a)));
    kqr_set_ExpansionFactor(float((shape & 0x7F) + 1) / 64.0f);
    kqr_set_CharacterSpacing(flags & 1 ? 0.25f : 0.0f);
    kqr_set_TextPath((flags >> 5) & 3);
    // The member number serves three choices at once: 23 gives alignment 3 and 2 and names[5],
    // "Symbol".
    kqr_set_TextAlignment(member % 5, member % 7, 0.5f, 0.25f);
    const bool set = kqr_set_Font(names[member % 6]) == 0;
    if (set) {
        int32_t box[8];
        float textHeight = 0;
        const int32_t length = int32_t(text.size());
        const int32_t reference[2] = {1000, -1000};
        kqr_TextBox(text.c_str(), length, box);
        kqr_InquireTextExtent(text.c_str(), length, width, &textHeight);
        kqr_output_Text(text.c_str(), length, reference);
    }
    // Runs whether or not the font was set. The next input writes another file to the same path,
    // and state kept from this one would affect it.
    kqr_font_Close();
    kqrForgetFonts();
    kqrSetGlyphSink(nullptr);
    return set;
}

// Returns null on failure; otherwise the caller owns the font and frees it with olf_free_Font. The
// compound file is closed before the font is returned, so the font must not depend on it
// afterwards.
OutlineFont* load(const std::string& path, bool compound, int member)
{
    if (!compound) {
        FILE* f = std::fopen(path.c_str(), "rb");
        return f ? olf_load_Font({f, -1}) : nullptr;
    }
    kqr_cfExit();
    const CompoundFileEntry* directory = nullptr;
    const int count = kqr_cfInit(path.c_str(), &directory);
    OutlineFont* font = nullptr;
    if (count > 0 && directory) {
        const int32_t handle = cfopen(directory[member % count].name);
        if (handle != -1)
            font = olf_load_Font({nullptr, handle});
    }
    kqr_cfExit();
    return font;
}
}

FontRun runFontInput(const uint8_t* data, size_t size, const std::string& scratch)
{
    FontRun result;
    if (size < FontInputPrefixSize)
        return result;
    const uint8_t* p = data;
    const size_t textLength = p[1];
    if (size < FontInputPrefixSize + textLength)
        return result;
    const bool compound = p[0] & 1;
    const int member = p[0] >> 1;
    // Going through 16 bits restores the sign: bytes 0x38 0xFF make 0xFF38, a height of -200.
    const int32_t height = int16_t(uint16_t(p[2] | p[3] << 8));
    const int32_t angle = uint16_t(p[4] | p[5] << 8) % 360;
    const uint8_t flags = p[6];
    const std::string text(reinterpret_cast<const char*>(p + FontInputPrefixSize), textLength);
    const uint8_t* file = p + FontInputPrefixSize + textLength;
    const size_t fileSize = size - FontInputPrefixSize - textLength;

    if (compound && (flags & 0x10)) {
        const std::string folder = scratch + "-fonts/";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string path = folder + CompoundFontFileName;
        writeScratchFile(path, file, fileSize);
        setFontMessageOutput(quiet);
        current = &result;
        result.loaded = throughManager(folder, text, member, height, angle, flags, p[7], &result.managerWidth);
        current = nullptr;
        setFontMessageOutput(nullptr);
        std::remove(path.c_str());
        return result;
    }
    const std::string path = scratch + (compound ? ".cff" : ".fnt");
    writeScratchFile(path, file, fileSize);

    setFontMessageOutput(quiet);
    OutlineFont* font = load(path, compound, member);
    // Removed before the null test, so a font that fails to load leaves no file behind.
    std::remove(path.c_str());
    if (!font) {
        setFontMessageOutput(nullptr);
        return result;
    }
    result.loaded = true;
    current = &result;
    if (setTransform(font, height, p[7])) {
        hinting = flags & 4 ? 1 : 0;
        olf_select_Font(&renderer, font);
        olf_set_FontKind(&renderer, flags & 2 ? 0 : 1);
        const int kerning = flags & 1;
        if (flags & 8) {
            int32_t width = 0, blockHeight = 0;
            olf_measure_Block(&renderer, text.c_str(), height, angle, kerning, 1.2f, 0.5f, 0.5f, &width,
                              &blockHeight);
            olf_draw_Block(&renderer, 0, 0, text.c_str(), height, angle, kerning, 1.2f, 0.5f, 0.5f);
        } else {
            olf_measure_Text(&renderer, text.c_str(), height, kerning);
            olf_draw_Text(&renderer, 0, 0, text.c_str(), height, angle, kerning);
        }
        // The renderer outlives this font, so its pointer is cleared before the font is freed;
        // otherwise the next input would start with a dangling one.
        renderer.font = nullptr;
    }
    current = nullptr;
    olf_free_Font(font);
    setFontMessageOutput(nullptr);
    return result;
}
