// The mouse modes' cursors and status texts, and the look in navigate mode.
#include "view/view_mode_ids.h"
#include "view/view_modes.h"

#include "narrow_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A failed load is reported with the id but does not stop the test; the caller then compares
// whatever text is left.
std::string Status(UINT id)
{
    CString text;
    EXPECT_TRUE(text.LoadString(id)) << id;
    return text.str();
}

// One row of expectations for FindModeLook. A cursor or dragCursor of 0 means that no resource is
// expected there.
struct ModeCase {
    int mode;
    CursorKind kind;
    UINT cursor;
    UINT dragCursor;
    const char* status;  // null: none
};

TEST(ViewModes, EachModeHasItsCursorAndStatus)
{
    const char* zoom = "Click or drag to zoom in.  Right button to zoom out.";
    const ModeCase cases[] = {
        {kModeMagnify, CursorKind::Hidden, 0, 0, "Magnify mode."},
        {kModePan, CursorKind::Resource, 53, 54, "Drag to pan picture."},
        {kModeReserved, CursorKind::Unchanged, 0, 0, nullptr},
        {kModeZoomIn, CursorKind::Resource, 619, 0, zoom},
        {kModeZoomOut, CursorKind::Resource, 620, 0, zoom},
        {kModeZoomRect, CursorKind::Resource, 621, 0, zoom},
    };
    for (const ModeCase& c : cases) {
        const ModeLook* look = FindModeLook(c.mode);
        // Fatal, unlike the checks below, because they dereference the pointer.
        ASSERT_NE(look, nullptr) << c.mode;
        // The casts give the test library plain numbers to compare and print in place of a scoped
        // enum.
        EXPECT_EQ(static_cast<int>(look->kind), static_cast<int>(c.kind)) << c.mode;
        EXPECT_EQ(look->cursor, c.cursor) << c.mode;
        EXPECT_EQ(look->dragCursor, c.dragCursor) << c.mode;
        EXPECT_FALSE(look->statusIsUri) << c.mode;
        // A null text means the look must carry string id 0, so nothing is loaded for it.
        if (c.status)
            EXPECT_EQ(Status(look->status), c.status) << c.mode;
        else
            EXPECT_EQ(look->status, 0u) << c.mode;
    }
}

TEST(ViewModes, NavigateAndUnknownModesHaveNoFixedLook)
{
    // The cast makes the list's elements one type, which the deduction of a braced list needs. The
    // other three values lie outside the known modes, one of them negative.
    for (int mode : {static_cast<int>(kModeNavigate), -1, 7, 100})
        EXPECT_EQ(FindModeLook(mode), nullptr) << mode;
}

// The first two members are the arguments of NavigateLook, the others the look it must return.
struct NavigateCase {
    bool hit;
    int links;
    CursorKind kind;
    UINT cursor;
    bool statusIsUri;
    const char* status;
};

TEST(ViewModes, NavigateFollowsTheHotspotUnderTheMouse)
{
    const char* many = "Multiple URLs encountered, press left mouse button to select.";
    // One link takes its status from the URI, so the string id stays 0. From two links on, the
    // count no longer matters: 2 and 120 give the same look. A hit without links looks like no
    // hit, and without a hit the link count is ignored, as the row with 3 shows.
    const NavigateCase cases[] = {
        {true, 1, CursorKind::Resource, IDC_LINK_ONE, true, nullptr},
        {true, 2, CursorKind::Resource, IDC_LINK_MANY, false, many},
        {true, 120, CursorKind::Resource, IDC_LINK_MANY, false, many},
        {true, 0, CursorKind::Arrow, 0, false, "Done"},
        {false, 0, CursorKind::Arrow, 0, false, "Done"},
        {false, 3, CursorKind::Arrow, 0, false, "Done"},
    };
    for (const NavigateCase& c : cases) {
        ModeLook look = NavigateLook(c.hit, c.links);
        EXPECT_EQ(static_cast<int>(look.kind), static_cast<int>(c.kind)) << c.hit << " " << c.links;
        EXPECT_EQ(look.cursor, c.cursor) << c.hit << " " << c.links;
        EXPECT_EQ(look.statusIsUri, c.statusIsUri) << c.hit << " " << c.links;
        if (c.status)
            EXPECT_EQ(Status(look.status), c.status) << c.hit << " " << c.links;
        else
            EXPECT_EQ(look.status, 0u) << c.hit << " " << c.links;
    }
}

}  // namespace
