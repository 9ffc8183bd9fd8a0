// The scroll commands' codes for the scroll view.
#include "view/scroll_commands.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

namespace {

// Checks the mapping from command to scroll code from both sides: a listed command returns true
// and writes its code, while a command outside the list returns false and leaves the output
// untouched.
struct Case {
    UINT command;
    UINT code;
};

TEST(ScrollCommands, EachHasItsCodePair)
{
    const Case cases[] = {{33301, 0xFF00}, {33302, 0x00FF}, {33303, 0xFF01}, {33304, 0x01FF},
                          {33305, 0xFF02}, {33306, 0x02FF}, {33307, 0xFF03}, {33308, 0x03FF}};
    for (const Case& c : cases) {
        // Equals none of the expected codes, so an output left unwritten shows.
        UINT code = 0xDEAD;
        ASSERT_TRUE(ScrollCodeOfCommand(c.command, &code)) << c.command;
        EXPECT_EQ(code, c.code) << c.command;
    }
}

TEST(ScrollCommands, OtherCommandsHaveNone)
{
    for (UINT command : {33300u, 33309u, 33201u, 33202u, 33203u, 0u, 40000u}) {
        UINT code = 0xDEAD;
        EXPECT_FALSE(ScrollCodeOfCommand(command, &code)) << command;
        EXPECT_EQ(code, 0xDEADu) << command;
    }
}

}  // namespace
