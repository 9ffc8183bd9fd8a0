// Spotgen.dll through its export, as the control binds it: by name.
#include "text2hotspot.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

using Text2Hotspot = unsigned char(__cdecl*)(void*, const wchar_t*, const wchar_t*, Text2HotspotBlock*);

// Makes null printable and keeps it distinct from an empty text; building a wstring straight from
// null is undefined.
std::wstring Text(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring(L"<null>");
}

// Loads the library for each test and frees it afterwards, so each test meets a fresh call
// counter.
class Spotgen : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibraryA(SPOTGEN_DLL);
        ASSERT_NE(module, nullptr) << SPOTGEN_DLL << " error " << GetLastError();
        call = reinterpret_cast<Text2Hotspot>(reinterpret_cast<void*>(GetProcAddress(module, "LM_Text2Hotspot")));
        ASSERT_NE(call, nullptr);
        // The name and ordinal 1 must lead to the same function.
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(1))),
                  reinterpret_cast<void*>(call));
    }
    void TearDown() override
    {
        // TearDown also runs when the load in SetUp failed, hence the test for null.
        if (module)
            FreeLibrary(module);
    }
    HMODULE module = nullptr;
    Text2Hotspot call = nullptr;
};

TEST_F(Spotgen, TextsBecomeHotspots)
{
    // Long enough to be cut: the name holds at most 1023 characters, its prefix included.
    std::wstring longText(2000, L'x');
    struct Case {
        const wchar_t* text;
        const wchar_t* target;
        std::wstring name;
        const wchar_t* identifier;
    } cases[] = {
        {L"P-101", L"t", L"Hotspot ID > 1< P-101", L"1"},
        {L"Valve 2", L"file:///d/x.cgm", L"Hotspot ID > 2< Valve 2", L"2"},
        {L"", L"t", L"Hotspot ID > 3< ", L"3"},
        {nullptr, nullptr, L"Hotspot ID > 4< ", L"4"},
        {longText.c_str(), L"t", (L"Hotspot ID > 5< " + longText).substr(0, 1023), L"5"},
    };
    // The order of the cases matters, as the expected identifiers 1 to 5 follow the calls.
    for (const Case& c : cases) {
        Text2HotspotBlock block;
        // The filler exposes any field that the call leaves unwritten, including those that must
        // become null or 0.
        std::memset(&block, 0xCC, sizeof block);
        // An assertion, since after a failure the texts below would be read through filler
        // pointers.
        ASSERT_EQ(call(nullptr, c.text, c.target, &block), 1);
        EXPECT_EQ(block.kind, 1);
        EXPECT_EQ(block.flags, 3);
        EXPECT_EQ(block.error, 0);
        EXPECT_EQ(block.reserved, nullptr);
        EXPECT_EQ(Text(block.identifier), c.identifier);
        EXPECT_EQ(Text(block.name), c.name);
        EXPECT_EQ(Text(block.target), c.target ? Text(c.target) : Text(nullptr));
        EXPECT_EQ(Text(block.frame), L"_self");
    }
}

TEST_F(Spotgen, CounterStartsAgainWhenReloaded)
{
    // The fixture's load is the only one: the counter starts at 1.
    Text2HotspotBlock block;
    ASSERT_EQ(call(nullptr, L"a", L"t", &block), 1);
    EXPECT_EQ(Text(block.identifier), L"1");
    ASSERT_EQ(call(nullptr, L"b", L"t", &block), 1);
    EXPECT_EQ(Text(block.identifier), L"2");
    EXPECT_EQ(Text(block.name), L"Hotspot ID > 2< b");
}

}  // namespace
