// The filter library's records as this program writes them: byte offsets of
// the 2238-byte options block, the FileSpec record and the PictInfo record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace optionsblock {
constexpr size_t Size = 2238;
constexpr size_t ImportMode = 0;        // int32
constexpr size_t OutputFile = 4;        // char[257]
constexpr size_t OutputFileSize = 257;
constexpr size_t FontMap = 261;         // char[356]
constexpr size_t FontMapSize = 356;
constexpr size_t Picture = 1744;        // int32
constexpr size_t BackgroundMode = 1754; // int32
constexpr size_t Display = 1762;        // int32
constexpr size_t PictureName = 2222;    // 32-bit pointer

constexpr int32_t FileMode = 1;
constexpr int32_t DisplayNone = 3;
constexpr int32_t BackgroundSuppress = 0;
constexpr int32_t FirstPicture = 1;
}

// Sets the fields of a print import in a block of `size` bytes: file mode into
// outputFile, the font map beside the filter, no progress window, no
// background, the first picture only. False when the block is too small or a
// path does not fit its field (a cut path would name another file).
bool FillImportOptions(uint8_t* block, size_t size, const std::string& outputFile,
                       const std::string& filterDirectory);

// FileSpec: wFlags (uint16) at 0, the zero-terminated name from offset 8.
std::vector<uint8_t> MakeFileSpec(const std::string& cgmFile);

// PictInfo is 24 bytes for interface versions 1 and 2 (the metafile handle at
// 0) and 36 bytes from version 3 on; one buffer fits both.
constexpr size_t PictInfoBufferSize = 36;
