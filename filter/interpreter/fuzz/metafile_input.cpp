/*
 * Plays a host for one input: the prefix becomes options and commands, and the font map and
 * metafile become scratch files that the front opens by path. The order matters: options, driver,
 * metafile, late options, then commands, with the instance closed before the counters are read.
 * Instance carries the front's handle and the status of the last command. Messages are counted in
 * a global because the console function receives only the text.
 */
#include "metafile_input.h"

#include <cstdio>
#include <vector>

#include "accepting_driver.h"
#include "scratch_file.h"
#include "text_entries.h"
#include "interpreter/front/front.h"
#include "interpreter/records/console.h"
#include "interpreter/records/output_state.h"

// Byte 11 holds 2, the command for every picture from the next one, and the zero after it ends the
// command list.
const uint8_t ImportLikePrefix[MetafileInputPrefixSize] = {1, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0};

namespace {
int g_messages = 0;
void countMessage(const char*) { ++g_messages; }

struct Instance {
    OutputState* handle = nullptr;
    int status = 0;

    Instance()
    {
        // The new handle comes back in words[1]. If it stays 0 the handle is null, and
        // runMetafileInput skips the front altogether.
        FrontWord words[2] = {0, 0};
        int count = 2;
        vrnCommand(nullptr, CmdCreate, &count, words, &status);
        handle = reinterpret_cast<OutputState*>(words[1]);
    }
    ~Instance()
    {
        if (handle)
            command(CmdClose, {});
    }
    int command(int code, std::vector<FrontWord> words)
    {
        // The count is taken before four zero words are appended, so the front is told the real
        // number: {1, n + 1} is passed as 2 words in an array of 6.
        int count = int(words.size());
        words.resize(words.size() + 4, 0);
        vrnCommand(handle, code, &count, words.data(), &status);
        return status;
    }
    void option(int code, FrontWord value)
    {
        int ignored = 0;
        vrnSetOption(handle, code, 1, &value, &ignored);
    }
};

int32_t rotation(uint8_t b)
{
    // The two low bits belong to the VDC clamp. A value of 5 gives (5 & 3) * 90 = 90 degrees; 40
    // gives 440, so angles past a full turn do occur.
    int32_t v = b >> 2;
    return v < 32 ? (v & 3) * 90 : v * 11;
}

void setOptions(Instance& in, const uint8_t* p, const std::string& fontMap)
{
    const uint8_t switches = p[0];
    in.option(26, p[8] & 0x7F);
    in.option(27, p[9] ? p[9] * 16 : 32767);
    in.option(2, (p[1] & 3) == 1 ? 16 : (p[1] & 3) == 2 ? 32 : 0);
    in.option(11, p[2] ? p[2] + 1 : 1024);
    // 2n + 1 keeps a nonzero byte's limit between 3 and 511, at least a triangle.
    in.option(28, p[3] ? 2 * p[3] + 1 : 32767);
    in.option(30, p[4] ? 2 * p[4] + 1 : 32767);
    if (switches & 1)
        in.option(13, p[5] ? 101 + 16 * p[5] : 4096);
    in.option(33, (switches & 32) ? 1 : 0);
    if (switches & 2) {
        in.option(29, 1);
        in.option(10, 0);
    }
    if (switches & 4)
        in.option(19, p[6]);
    if (switches & 8)
        in.option(22, 0);
    in.option(32, (switches & 16) ? 1 : 0);
    in.option(34, (switches & 64) ? 1 : 0);
    in.option(16, p[7] & 15);
    // Byte 6 is shared: 0xB9 gives 3 here, 5 to option 31 and 1 to option 25 in setLateOptions,
    // while option 19 takes the whole byte when its switch is on.
    in.option(20, (p[6] >> 3) & 3);
    in.option(31, p[6] >> 5);
    // The option carries a bare pointer, so the path string has to outlive the instance;
    // runMetafileInput declares it first.
    if (!fontMap.empty())
        in.option(8, reinterpret_cast<FrontWord>(fontMap.c_str()));
    // The build's own fonts, as the import's resource folder holds them.
    in.option(9, reinterpret_cast<FrontWord>(CGM_FUZZ_FONT_DIR));
}

// Options a host sets once the descriptor is read, as the import does.
void setLateOptions(Instance& in, const uint8_t* p)
{
    if (p[0] & 128)
        in.option(24, (p[10] & 0x7F) ? p[10] & 0x7F : 1);
    in.option(25, p[6] & 7);
    if (p[1] >> 2)
        in.option(18, rotation(p[1]));
}

// The reader-level inquiries a host may make between commands.
void inquire(Instance& in, int status)
{
    int pair[2];
    vrnCurrentElement(pair);
    rsxCurrentElementCode();
    rsxColourComponentCount();
    vrnStatusClass(in.handle, status);
    vrnErrText(in.handle, status);
}

// Options a host may set again once pictures are being read.
struct LateOption {
    int option;
    int32_t value;
};
// The index is a command byte shifted right by 3, 0 to 31, and is used without a range test, so
// the table must keep 32 rows.
const LateOption LateOptions[32] = {
    {11, 2},     {11, 1 << 20}, {11, 0},      {11, 7},   {13, 101}, {13, 65536}, {13, 1 << 20}, {28, 0},
    {28, -2},    {28, 2},       {30, 0},      {30, 2},   {18, 45},  {18, 90},    {18, -90},     {18, 359},
    {2, 0},      {2, 16},       {2, 32},      {27, 0},   {27, 1},   {27, -1},    {26, 0},       {26, 1},
    {19, 1},     {29, 1},       {20, 2},      {25, 7},   {24, 50},  {16, 15},    {22, 0},       {10, 0},
};

void runCommands(Instance& in, AcceptingDriver& driver, const uint8_t* p)
{
    for (size_t i = 11; i < MetafileInputPrefixSize && p[i] != 0; ++i) {
        const int n = p[i] >> 3;
        switch (p[i] & 7) {
        case 0:
            in.option(LateOptions[n].option, LateOptions[n].value);
            break;
        case 1:
            in.command(CmdPicturesByNumber, {1, n + 1});
            break;
        case 2:
            in.command(CmdPicturesByNumber, {1, 0});
            break;
        case 3:
            in.command(CmdPicturesByNumber, {2, n % 4 + 1, 0});
            break;
        case 4: {
            const auto& names = driver.pictureNames;
            // The name is copied, so the pointer handed to the front stays valid even if the
            // driver's list grows during the command.
            std::string name = names.empty() ? std::string("no such picture") : names[size_t(n) % names.size()];
            in.command(CmdPicturesByName, {1, reinterpret_cast<FrontWord>(name.c_str())});
            break;
        }
        case 5:
            in.command(CmdListPictureNames, {0});
            break;
        case 6:
            in.command(CmdListPictureNames, {1});
            break;
        default:
            in.status = vrnSkipPicture(in.handle);
            break;
        }
        inquire(in, in.status);
    }
}
}

MetafileRun runMetafileInput(const uint8_t* data, size_t size, const std::string& scratch)
{
    MetafileRun run;
    uint8_t prefix[MetafileInputPrefixSize] = {};
    size_t used = size < MetafileInputPrefixSize ? size : MetafileInputPrefixSize;
    for (size_t i = 0; i < used; ++i)
        prefix[i] = data[i];
    size_t fontMapSize = 0;
    if (size >= used + 2) {
        fontMapSize = size_t(data[used]) | size_t(data[used + 1]) << 8;
        used += 2;
        // A length past the end is cut to what is left: with 20 bytes of input and a stated 500,
        // the font map gets 2 bytes and the metafile none.
        if (fontMapSize > size - used)
            fontMapSize = size - used;
    }
    const std::string metafilePath = scratch + ".cgm";
    std::string fontMapPath;
    if (fontMapSize > 0) {
        fontMapPath = scratch + ".map";
        writeScratchFile(fontMapPath, data + used, fontMapSize);
    }
    used += fontMapSize;
    writeScratchFile(metafilePath, data + used, size - used);

    g_messages = 0;
    ConsoleSink earlier = setConsoleSink(countMessage);
    AcceptingDriver driver(
        uint8_t(prefix[7] >> 4 | (prefix[8] & 0x80 ? NoClipPolygon : 0) | (prefix[10] & 0x80 ? HostEntries : 0)));
    // The table is completed before the attach command passes its address to the front.
    if (prefix[10] & 0x80)
        addTextEntries(driver.table);
    {
        // The inner scope closes the instance while countMessage is still installed, so messages
        // sent during the close are counted too.
        Instance in;
        if (in.handle) {
            setOptions(in, prefix, fontMapPath);
            in.command(CmdAttachDriver, {reinterpret_cast<FrontWord>("400"),
                                         reinterpret_cast<FrontWord>(&driver.table),
                                         reinterpret_cast<FrontWord>(&driver), 1});
            int encoding = 0;
            FILE* stream = nullptr;
            if (vrnOpenFile(in.handle, metafilePath.c_str(), &encoding, &stream) == 0) {
                rsxEncodingName(encoding);
                in.command(CmdAttachMetafile, {reinterpret_cast<FrontWord>(stream), encoding, 1024, 0});
                inquire(in, in.status);
                setLateOptions(in, prefix);
                runCommands(in, driver, prefix);
            }
            run.status = in.status;
        }
    }
    setConsoleSink(earlier);
    run.messages = g_messages;
    run.errorsCounted = driver.errorsCounted;
    run.points = driver.pointsSeen;
    run.texts = (prefix[10] & 0x80) ? textEntryCalls() : 0;
    return run;
}
