// The export of Spotgen.dll: one text string of a picture becomes the
// description of a hotspot (identifier, display name, link target, frame).
#pragma once

#include <cstddef>
#include <cstdint>

// The caller's result block, filled by LM_Text2Hotspot. The texts belong to
// the library and stay valid until its next call or until it is unloaded.
struct Text2HotspotBlock {
    int32_t kind;        // 1
    int32_t flags;       // bit 0: target valid, bit 1: name valid
    int32_t error;       // 0
    const wchar_t* reserved;
    const wchar_t* identifier;
    const wchar_t* name;
    const wchar_t* target;
    const wchar_t* frame;
};

static_assert(sizeof(wchar_t) == 2, "wide texts are UTF-16");
static_assert(offsetof(Text2HotspotBlock, reserved) == 12 && offsetof(Text2HotspotBlock, frame) == 28 &&
                  sizeof(Text2HotspotBlock) == 32,
              "the block the control reads");

inline constexpr int32_t kHotspotTargetValid = 1;
inline constexpr int32_t kHotspotNameValid = 2;

// C calling convention, exported by name (ordinal 1). 1 on success, 0 when
// the call failed (the block is then not to be read). `reserved` is not
// read; a null text is empty, a null target leaves the target null.
extern "C" unsigned char LM_Text2Hotspot(void* reserved, const wchar_t* text, const wchar_t* target,
                                         Text2HotspotBlock* result);
