// Every drawing of the corpus with application structures, opened as the
// control opens it through the staged filter and text-to-hotspot library:
// its model equals what a reader of our own finds in the file, and its
// counts equal what the filter reports to a host of its own.
#include "corpus_reader.h"
#include "install_path.h"
#include "model_dump_ctrl.h"
#include "model_dump_lines.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

using RegisterFn = int32_t(WINAPI*)(int32_t, CixCallback, int32_t);
using ImportFn = int32_t(WINAPI*)(HDC, const void*, void*, HGLOBAL);

// Global because the callback gets no more than one 32-bit user value, which is already used for
// the kind.
std::map<int, int> firings;

// One function serves the five kinds: each is registered with its own number as user value, which
// comes back here as the key to count under.
int32_t __cdecl Count(void*, const void*, const void*, int32_t kind)
{
    ++firings[kind];
    return 0;
}

// The callbacks the filter fires for the file, counted by kind.
std::map<int, int> FilterCounts(const std::string& path)
{
    // Counts from the drawing before would otherwise add up.
    firings.clear();
    HMODULE filter = LoadLibraryA((StagingFolder() + "\\Gravfilt.dll").c_str());
    EXPECT_TRUE(filter);
    if (!filter)
        return firings;
    auto registerCallback =
        reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(GetProcAddress(filter, "CIX_RegisterCallback")));
    auto importGR = reinterpret_cast<ImportFn>(reinterpret_cast<void*>(GetProcAddress(filter, "ImportGR")));
    for (int kind : {5, 11, 12, 14, 101})
        registerCallback(kind, Count, kind);
    FilterFileSpec spec{};
    std::strcpy(spec.path, path.c_str());
    FilterPictInfo info{};
    EXPECT_EQ(importGR(nullptr, &spec, &info, nullptr), 0) << path;
    // The import hands the metafile to its caller, so it is deleted here.
    if (info.metafile)
        DeleteEnhMetaFile(info.metafile);
    // Must come before FreeLibrary. That call only drops one reference, and a filter still loaded
    // elsewhere would go on calling Count.
    for (int kind : {5, 11, 12, 14, 101})
        registerCallback(kind, nullptr, 0);
    FreeLibrary(filter);
    return firings;
}

// Empty fields are kept, so positions stay fixed: "a", two tabs and "b" give three fields. A line
// without tabs gives one, so f[0] exists for any line.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

TEST(CorpusModel, EveryStructuredDrawingGivesTheModelItsFileHolds)
{
    InstallPathScope install(StagingFolder());
    int drawings = 0;
    for (const std::string& path : testfiles::corpusFiles()) {
        const ReadPicture expected = ReadFirstPicture(testfiles::readAll(path));
        // Drawings without structures are passed over before the check that the reader understood
        // the file, so that check binds only the ones compared.
        if (expected.structures.empty())
            continue;
        ++drawings;
        ASSERT_TRUE(expected.understood) << path;
        CommLMApp app;
        ModelDumpCtrl ctrl;
        ctrl.SetDocumentUrl(path.c_str());
        auto* document = new CLmDocCgm(&ctrl);
        ASSERT_TRUE(document->OnOpenDocument(path.c_str())) << path;
        EXPECT_EQ(ctrl.Log().GetErrorCount(), 0) << ctrl.Log().GetText();
        EXPECT_NE(document->GetMetafile(), nullptr) << path;

        std::vector<std::string> structures, attributes, texts;
        std::vector<int> regions;
        int pictures = 0;
        for (const std::string& line : ModelLines(*document)) {
            // For a structure, fields 1 to 4 are id, type, parent and number of attributes, 5 the
            // number of regions and 7 the name. These positions depend on ModelLines; the expected
            // lists below are put together in the same form.
            const std::vector<std::string> f = Split(line);
            if (f[0] == "pic")
                ++pictures;
            else if (f[0] == "aps") {
                structures.push_back(f[1] + " " + f[2] + " " + f[3] + " " + f[4] + " name=" + f[7]);
                regions.push_back(std::stoi(f[5]));
            } else if (f[0] == "attr")
                attributes.push_back(f[1] + " " + f[2] + " " + f[3]);
            else if (f[0] == "text") {
                // Keeps what follows the first "< ". The entry is added before the id is checked,
                // so the size is already the number the ids count from 1.
                texts.push_back(f[2].substr(f[2].find("< ") + 2));
                EXPECT_EQ(f[1], "Spotgen_" + std::to_string(texts.size())) << path;
                EXPECT_EQ(f[3], ctrl.GetBaseUrl().str()) << "the link of a text is the drawing itself";
            }
        }
        std::vector<std::string> wantStructures, wantAttributes;
        std::vector<int> wantRegions;
        for (const ReadStructure& s : expected.structures) {
            std::string name;
            for (const auto& a : s.attributes) {
                wantAttributes.push_back(s.id + " " + a.first + " " + a.second);
                // A single text is written as "[14x1: pump]". Seven characters go in front and the
                // bracket at the end: 12 - 8 = 4 leaves "pump". If a structure has several names,
                // the last one stands.
                if (a.first == "name" && a.second.compare(0, 7, "[14x1: ") == 0)
                    name = a.second.substr(7, a.second.size() - 8);
            }
            wantStructures.push_back(s.id + " " + s.type + " " + s.parent + " " +
                                     std::to_string(s.attributes.size()) + " name=" + name);
            wantRegions.push_back(s.regionShapes);
        }
        EXPECT_EQ(pictures, 1) << path;
        EXPECT_EQ(document->GetCurrentPicture()->GetTitle(), expected.pictureNames.at(0)) << path;
        EXPECT_EQ(structures, wantStructures) << path;
        EXPECT_EQ(attributes, wantAttributes) << path;
        EXPECT_EQ(regions, wantRegions) << path;
        EXPECT_EQ(texts, expected.texts) << path;

        // The filter's own reports to a host that only counts them.
        size_t fileAttributes = 0;
        for (const ReadStructure& s : expected.structures)
            fileAttributes += size_t(s.fileAttributes);
        // The document is released before the filter is loaded for counting, and after the last
        // use of its model; the lists compared below are copies.
        document->ExternalRelease();
        std::map<int, int> counts = FilterCounts(path);
        EXPECT_EQ(counts[5], 1) << path;
        // Kinds 11 and 14 each fire once for every structure, so a begin without its end would
        // show as a difference between the two.
        EXPECT_EQ(size_t(counts[11]), structures.size()) << path;
        EXPECT_EQ(size_t(counts[14]), structures.size()) << path;
        EXPECT_EQ(size_t(counts[101]), texts.size()) << path;
        EXPECT_EQ(size_t(counts[12]), fileAttributes) << path;
    }
    // With an empty or misplaced corpus the loop would compare nothing and pass; this makes it
    // fail.
    EXPECT_GE(drawings, 5);
}

}  // namespace
