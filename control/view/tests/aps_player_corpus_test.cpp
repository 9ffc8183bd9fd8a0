// Playback with structure overrides on a WebCGM drawing imported through the
// real filter: a hidden structure disappears, everything else is drawn as a
// plain playback that skips only that structure's drawing draws it, and no
// object outlives 100 redraws.
#include "view/aps_player.h"

#include "playback_support.h"

#include "document/aps.h"
#include "document/pic.h"

#include "import_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const int kWidth = 400;
const int kHeight = 300;
const RECT kBounds = {0, 0, kWidth, kHeight};

struct Canvas : DibCanvas {
    Canvas() : DibCanvas(kWidth, kHeight, 0xFF) {}
};

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start of the text.
    return text.rfind(prefix, 0) == 0;
}

// Collects the structure ids in the order the metafile names them; records without the prefix are
// passed over.
int CALLBACK CollectBodies(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM list)
{
    try {
        const std::string text = CommentText(record);
        // The prefix "BegApsBody_" is 11 characters long, so the rest of the comment is the id.
        if (StartsWith(text, "BegApsBody_"))
            reinterpret_cast<std::vector<std::string>*>(list)->push_back(text.substr(11));
    } catch (...) {
        // An exception must not pass through the system's enumeration, so it ends the enumeration
        // instead.
        return 0;
    }
    return 1;
}

// Builds a picture with one structure for each id found in the metafile, then compares pixel by
// pixel: first without overrides, then with single structures hidden, and last counts the objects
// left after many redraws.
TEST(ApsPlayerCorpus, HiddenStructureOfAWebCgmDrawing)
{
    ASSERT_NE(importhost::filter().importGR, nullptr) << importhost::dllPath();
    importhost::Import imported;
    importhost::importFile(importhost::windowsPath(std::string(CGM_CORPUS_DIR) + "/col_disassembly.cgm"),
                           &imported);
    ASSERT_EQ(imported.result, 0);
    ASSERT_NE(imported.metafile, nullptr);

    std::vector<std::string> ids;
    EnumEnhMetaFile(nullptr, imported.metafile, CollectBodies, &ids, nullptr);
    // The loop below needs three structures that draw, so fewer ids could not pass.
    ASSERT_GT(ids.size(), 2u);
    CLmPic picture;
    for (const std::string& id : ids) {
        CLmAps* aps = new CLmAps;
        aps->SetId(id.c_str());
        aps->SetType("grobject");
        picture.BeginAps(aps);
        picture.EndAps();
    }

    // This canvas is both checked against the system's own playback and used later as the
    // reference for whether hiding a structure changes anything.
    Canvas full;
    ApsPlayer player(picture);
    ASSERT_TRUE(player.Play(full.dc(), imported.metafile, kBounds));
    Canvas plain;
    ASSERT_TRUE(PlayEnhMetaFile(plain.dc(), imported.metafile, &kBounds));
    EXPECT_EQ(full.Differences(plain), 0) << "no overrides: the plain picture";

    // The first structures whose drawing shows, each hidden in turn.
    int tried = 0;
    for (const std::string& id : ids) {
        if (tried == 3)
            break;
        CLmAps* aps = picture.FindApsById(id.c_str());
        aps->SetAttribute("visibility", "off");
        Canvas hidden;
        ASSERT_TRUE(player.Play(hidden.dc(), imported.metafile, kBounds));
        // The depth must be back at zero, or the hiding would reach past the end of the structure.
        EXPECT_EQ(player.HiddenDepth(), 0) << id;
        // Visibility is restored before any further check, so that each round hides one structure
        // only.
        aps->SetAttribute("visibility", "on");
        // An unchanged picture means the structure draws nothing visible here; it proves nothing
        // and is not counted.
        if (hidden.Differences(full) == 0)
            continue;
        ++tried;
        Canvas expected;
        ASSERT_TRUE(PlaySkippingStructure(expected.dc(), imported.metafile, id, kBounds));
        EXPECT_EQ(hidden.Differences(expected), 0) << id << ": the rest as a plain playback draws it";
    }
    // Without this the test would pass even if no hidden structure had changed the picture.
    EXPECT_EQ(tried, 3) << "structures that draw";

    // 100 redraws with every other structure hidden leave no object behind.
    for (size_t i = 0; i < ids.size(); i += 2)
        picture.FindApsById(ids[i].c_str())->SetAttribute("visibility", "off");
    Canvas canvas;
    Watched watched{&player, {}};
    for (int i = 0; i < 100; ++i) {
        // The records are enumerated by hand so that WatchRecord sees each one; Start therefore
        // has to be called before every redraw.
        player.Start(canvas.dc());
        ASSERT_TRUE(EnumEnhMetaFile(canvas.dc(), imported.metafile, WatchRecord, &watched, &kBounds));
    }
    // A count of zero live objects says something only if objects were created at all.
    ASSERT_GT(watched.objects.size(), 0u);
    EXPECT_EQ(LiveObjects(watched), 0) << "of " << watched.objects.size() << " objects played";
}

}  // namespace
