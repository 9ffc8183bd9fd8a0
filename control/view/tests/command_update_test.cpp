// The picture window's update rules, checked for every command against
// every view state the rules read.
#include "view/command_update.h"
#include "view/view_commands.h"
#include "view/view_modes.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The rule of each command as the command table writes it.
enum class Expect { Enabled, Radio, Pan, UnlessFit, UnlessFill, CheckBirdsEye };

// A command with its rule. Expected reads mode only for Radio rows; the Pan rule compares with
// mode 2 itself, and the other rules ignore the field.
struct Row {
    UINT command;
    Expect expect;
    int mode;
};

// Commands and modes are written as plain numbers, so renumbering a constant in a header does not
// silently change the expectation with it. A command added to the update table needs a row here
// too, or the count check in TableHoldsEachCommandOnceAndNoOther fails.
const Row kRows[] = {
    {33001, Expect::Radio, 0},       {33002, Expect::Radio, 1},       {33003, Expect::Pan, 2},
    {33004, Expect::Radio, 3},       {32786, Expect::Radio, 4},       {32776, Expect::Radio, 5},
    {32785, Expect::Radio, 6},       {33006, Expect::Enabled, 0},     {33007, Expect::UnlessFit, 0},
    {33008, Expect::UnlessFill, 0},  {32787, Expect::Enabled, 0},     {32788, Expect::Enabled, 0},
    {32789, Expect::Enabled, 0},     {32790, Expect::Enabled, 0},     {33201, Expect::UnlessFit, 0},
    {33202, Expect::Enabled, 0},     {33203, Expect::UnlessFit, 0},   {33301, Expect::UnlessFit, 0},
    {33302, Expect::UnlessFit, 0},   {33303, Expect::UnlessFit, 0},   {33304, Expect::UnlessFit, 0},
    {33305, Expect::UnlessFit, 0},   {33306, Expect::UnlessFit, 0},   {33307, Expect::UnlessFit, 0},
    {33308, Expect::UnlessFit, 0},   {33012, Expect::Enabled, 0},     {33009, Expect::Enabled, 0},
    {33101, Expect::CheckBirdsEye, 0}, {33102, Expect::Enabled, 0},   {32843, Expect::Enabled, 0},
    {32844, Expect::Enabled, 0},     {32847, Expect::Enabled, 0},     {57670, Expect::Enabled, 0},
    {32794, Expect::Enabled, 0},     {32835, Expect::Enabled, 0},     {32803, Expect::Enabled, 0},
    {32816, Expect::Enabled, 0},     {32817, Expect::Enabled, 0},     {32818, Expect::Enabled, 0},
    {32819, Expect::Enabled, 0},     {32820, Expect::Enabled, 0},     {32821, Expect::Enabled, 0},
    {32823, Expect::Enabled, 0},     {32825, Expect::Enabled, 0},     {32841, Expect::Enabled, 0},
    {32830, Expect::Enabled, 0},     {32831, Expect::Enabled, 0},     {32832, Expect::Enabled, 0},
    {615, Expect::Enabled, 0},       {59394, Expect::Enabled, 0},
};

// Works out the answer from the row and view alone, without calling the code under test. Each case
// sets just the fields its rule touches and leaves the rest at CommandUiState's defaults, so an
// Enabled row expects an untouched state. For the Pan row in mode 2 with fit set, the result is
// RadioOn, disabled, and endPanMode true.
CommandUiState Expected(const Row& row, const ViewCommandState& view)
{
    CommandUiState state;
    switch (row.expect) {
    case Expect::Enabled:
        break;
    case Expect::Radio:
        state.mark = view.mode == row.mode ? CommandMark::RadioOn : CommandMark::RadioOff;
        break;
    case Expect::Pan:
        state.mark = view.mode == 2 ? CommandMark::RadioOn : CommandMark::RadioOff;
        state.enabled = !view.fit;
        // Both conditions are needed: fit in another mode greys the command but has no panning to
        // end.
        state.endPanMode = view.mode == 2 && view.fit;
        break;
    case Expect::UnlessFit:
        state.enabled = !view.fit;
        break;
    case Expect::UnlessFill:
        state.enabled = !view.fill;
        break;
    case Expect::CheckBirdsEye:
        state.mark = view.birdsEyeShown ? CommandMark::Checked : CommandMark::Unchecked;
        break;
    }
    return state;
}

// Seven modes times eight flag combinations give 56 states. Bits 0, 1 and 2 of flags fill the
// second, third and fourth members, so flags 5 gives true, false, true. Combinations such as fit
// together with fill are included, whether or not the window can reach them.
std::vector<ViewCommandState> AllStates()
{
    std::vector<ViewCommandState> states;
    for (int mode = 0; mode <= 6; ++mode)
        for (int flags = 0; flags < 8; ++flags)
            states.push_back({mode, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0});
    return states;
}

TEST(CommandUpdate, EveryCommandInEveryStateFollowsItsRule)
{
    for (const Row& row : kRows)
        for (const ViewCommandState& view : AllStates()) {
            CommandUiState got;
            ASSERT_TRUE(QueryCommandUpdate(row.command, view, &got)) << row.command;
            CommandUiState want = Expected(row, view);
            EXPECT_EQ(got.enabled, want.enabled) << row.command << " mode " << view.mode << " fit " << view.fit
                                                 << " fill " << view.fill;
            // The marks are compared as integers so that a failure prints readable numbers.
            EXPECT_EQ(static_cast<int>(got.mark), static_cast<int>(want.mark))
                << row.command << " mode " << view.mode << " shown " << view.birdsEyeShown;
            EXPECT_EQ(got.endPanMode, want.endPanMode) << row.command << " mode " << view.mode << " fit " << view.fit;
        }
}

// Three checks together prove the two tables hold the same commands: equal sizes, no command twice
// in kCommandUpdates, and each row of kRows found there. The size check comes first and stops the
// test, since the others alone would miss an extra entry.
TEST(CommandUpdate, TableHoldsEachCommandOnceAndNoOther)
{
    ASSERT_EQ(kCommandUpdateCount, sizeof kRows / sizeof kRows[0]);
    std::set<UINT> seen;
    // insert reports false in second when the command is already in the set, which is how a
    // duplicate shows.
    for (size_t i = 0; i < kCommandUpdateCount; ++i)
        EXPECT_TRUE(seen.insert(kCommandUpdates[i].command).second) << kCommandUpdates[i].command;
    for (const Row& row : kRows)
        EXPECT_EQ(seen.count(row.command), 1u) << row.command;
}

// Commands that other targets handle (the link commands, printing, the
// options dialog, the document's) get no answer here.
TEST(CommandUpdate, CommandsOfOtherTargetsAreNotAnswered)
{
    // The last three are numbers no command in kRows has: 0, the gap between 33004 and 33006, and
    // the one just past the run 33301 to 33308.
    const UINT others[] = {ID_LINK_OPEN_FIRST, ID_LINK_NEW_WINDOW_LAST, ID_LINK_TITLE, 33010, 57604, 57605,
                           57607, 57609, 32001, 57664, 0, 33005, 33309};
    ViewCommandState view;
    for (UINT command : others) {
        CommandUiState untouched;
        // Cleared beforehand so that a refused query that still enabled the state would be caught
        // below.
        untouched.enabled = false;
        EXPECT_FALSE(QueryCommandUpdate(command, view, &untouched)) << command;
        EXPECT_FALSE(untouched.enabled) << command;
        EXPECT_EQ(FindCommandUpdate(command), nullptr) << command;
    }
}

// Fit mode: pan, zoom out and scrolling go grey, zoom in stays; panning ends.
TEST(CommandUpdate, FitModeDisablesPanZoomOutAndScrolling)
{
    // Pan mode with fit set is the one pairing in which the pan command asks for panning to end.
    ViewCommandState view{kModePan, true, false, false};
    struct Case {
        UINT command;
        bool enabled;
    };
    const Case cases[] = {{ID_VIEW_PAN, false},       {ID_VIEW_ZOOM_OUT, false},  {ID_VIEW_LINE_LEFT, false},
                          {ID_VIEW_PAGE_DOWN, false}, {ID_VIEW_ZOOM_IN, true},    {ID_VIEW_SCALE_TO_FIT, false},
                          {ID_VIEW_SCALE_TO_FILL, true}, {ID_VIEW_FIT_ALL, true}, {ID_VIEW_ZOOM_RESET, false}};
    for (const Case& c : cases) {
        CommandUiState got;
        ASSERT_TRUE(QueryCommandUpdate(c.command, view, &got)) << c.command;
        EXPECT_EQ(got.enabled, c.enabled) << c.command;
        // The view is the same for each query, yet only the pan command may report endPanMode; the
        // others must leave it false.
        EXPECT_EQ(got.endPanMode, c.command == ID_VIEW_PAN) << c.command;
    }
}

// Nothing enters the reserved mode, so the magnifier never shows selected.
TEST(CommandUpdate, MagnifierIsSelectedInNoReachableMode)
{
    // The reserved mode is left out of this list. The sweep over AllStates does cover it, and
    // there the magnifier's row expects RadioOn.
    for (int mode : {kModeNavigate, kModeMagnify, kModePan, kModeZoomIn, kModeZoomOut, kModeZoomRect}) {
        CommandUiState got;
        ASSERT_TRUE(QueryCommandUpdate(ID_VIEW_MAGNIFIER, ViewCommandState{mode, false, false, false}, &got));
        EXPECT_EQ(static_cast<int>(got.mark), static_cast<int>(CommandMark::RadioOff)) << mode;
    }
}

}  // namespace
