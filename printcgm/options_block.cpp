/*
 * Writes the filter's binary records byte by byte at fixed offsets, so neither struct padding nor
 * alignment plays a part.
 */
#include "options_block.h"

#include <cstring>

namespace {
// Lowest byte first: 1 is stored as 01 00 00 00. Single-byte writes also suit offsets such as
// 1754, which is no multiple of 4.
void PutInt32(uint8_t* block, size_t offset, int32_t value)
{
    uint32_t v = uint32_t(value);
    for (int k = 0; k < 4; ++k)
        block[offset + size_t(k)] = uint8_t(v >> (8 * k));
}

// The text must be shorter than its field to leave room for the terminator: 257 bytes hold at most
// 256 characters.
bool PutText(uint8_t* block, size_t offset, size_t fieldSize, const std::string& text)
{
    if (text.size() >= fieldSize)
        return false;
    std::memset(block + offset, 0, fieldSize);
    std::memcpy(block + offset, text.data(), text.size());
    return true;
}
}

bool FillImportOptions(uint8_t* block, size_t size, const std::string& outputFile,
                       const std::string& filterDirectory)
{
    using namespace optionsblock;
    if (!block || size < Size)
        return false;
    const std::string fontMap = filterDirectory + "lm_font.cfg";
    // Both lengths are checked before the first write, so a refusal leaves the block untouched and
    // the PutText calls below cannot fail.
    if (outputFile.size() >= OutputFileSize || fontMap.size() >= FontMapSize)
        return false;
    PutInt32(block, ImportMode, FileMode);
    PutText(block, OutputFile, OutputFileSize, outputFile);
    PutText(block, FontMap, FontMapSize, fontMap);
    PutInt32(block, Display, DisplayNone);
    PutInt32(block, BackgroundMode, BackgroundSuppress);
    // Picture 0 would interpret every picture into one metafile, drawn on
    // top of each other; a print shows the first. PictureName stays as it is.
    PutInt32(block, Picture, FirstPicture);
    return true;
}

std::vector<uint8_t> MakeFileSpec(const std::string& cgmFile)
{
    // Eight header bytes, the name and its zero: "a.cgm" needs 8 + 5 + 1 = 14 bytes.
    std::vector<uint8_t> fileRecord(8 + cgmFile.size() + 1, 0);
    std::memcpy(fileRecord.data() + 8, cgmFile.data(), cgmFile.size());
    return fileRecord;
}
