// The document's automation object, the placeable export and Save As.
#include "install_path.h"
#include "model_dump_ctrl.h"
#include "test_document.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <cstring>
#include <fstream>

namespace {

const std::string kS1000d = std::string(CGM_CORPUS_DIR) + "/ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";

std::vector<uint8_t> Bytes(const std::string& path)
{
    return testfiles::readAll(path);
}

// Replaces the two places where saving would talk to the user: the question for a path is answered
// from chosen, and failures go into reports.
class SavingDocument : public TestDocument {
public:
    using TestDocument::TestDocument;
    // A report reads "path saving id", with " with cause" behind it when an exception came along,
    // for example "x.cgm 1 61698 with cause". The 1 is the saving flag.
    void ReportSaveLoadException(const char* path, const CException* error, bool saving, UINT id) override
    {
        reports.push_back(std::string(path) + " " + std::to_string(saving) + " " + std::to_string(id) +
                          (error ? " with cause" : ""));
    }
    // An empty chosen stands for a cancelled dialog. The flag asked is set first, so that a
    // cancelled question is recorded too.
    bool AskSavePath(CString& path) override
    {
        asked = true;
        if (chosen.empty())
            return false;
        path = chosen.c_str();
        return true;
    }
    std::vector<std::string> reports;
    std::string chosen;
    bool asked = false;
};

// Drives the document through IDispatch as a script would. Members are built in the order they are
// declared, so ctrl has to stay above doc, which takes its address.
struct AutomationTest : ::testing::Test {
    AutomationTest() : install(StagingFolder()) {}
    // With false, GetIDispatch adds no reference. That is why TearDown releases only the document
    // and not the dispatch pointer, which must not be used after it.
    void SetUp() override { dispatch = doc->GetIDispatch(false); }
    void TearDown() override { doc->ExternalRelease(); }
    DISPID Id(const wchar_t* name)
    {
        DISPID id = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << name;
        return id;
    }
    // The caller owns the result and has to clear it with VariantClear.
    HRESULT Get(DISPID id, VARIANT& result)
    {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VariantInit(&result);
        return dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    }
    // A property put must pass its value as an argument named DISPID_PROPERTYPUT. The value stays
    // the caller's to clear.
    HRESULT Put(DISPID id, VARIANT value)
    {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params = {&value, &named, 1, 1};
        EXCEPINFO info{};
        HRESULT status = dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, &info, nullptr);
        // After an exception the strings in the info belong to the caller. They are null when
        // nothing was raised, which SysFreeString accepts.
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        return status;
    }
    HRESULT PutText(DISPID id, const wchar_t* text)
    {
        VARIANT value;
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(text);
        const HRESULT status = Put(id, value);
        VariantClear(&value);
        return status;
    }
    // Each wide character is cut to a char, so this suits ASCII texts. A null string reads as
    // empty.
    std::string GetText(DISPID id)
    {
        VARIANT v;
        EXPECT_EQ(Get(id, v), S_OK);
        EXPECT_EQ(v.vt, VT_BSTR);
        std::string text;
        for (const wchar_t* c = v.bstrVal; c && *c; ++c)
            text += char(*c);
        VariantClear(&v);
        return text;
    }
    // A failed ASSERT here leaves only this helper; the calling test runs on.
    void Open(const std::string& path)
    {
        ctrl.SetDocumentUrl(path.c_str());
        ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
        ASSERT_NE(doc->GetMetafile(), nullptr) << ctrl.Log().GetText();
    }

    InstallPathScope install;
    CommLMApp app;
    ModelDumpCtrl ctrl;
    SavingDocument* doc = new SavingDocument(&ctrl);
    IDispatch* dispatch = nullptr;
};

TEST_F(AutomationTest, MembersAndTheirIds)
{
    EXPECT_EQ(Id(L"TITLE"), 1);
    EXPECT_EQ(Id(L"description"), 2);
    EXPECT_EQ(Id(L"Picture"), 3);
    EXPECT_EQ(Id(L"wmfname"), 4);
    // The result may be empty or hold a null object before a drawing is open, and both are
    // accepted.
    VARIANT v;
    ASSERT_EQ(Get(3, v), S_OK);
    EXPECT_TRUE(v.vt == VT_EMPTY || (v.vt == VT_DISPATCH && v.pdispVal == nullptr)) << "no picture yet";
    VariantClear(&v);

    Open(kS1000d);
    EXPECT_EQ(GetText(1), doc->GetDocTitle().str());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(PutText(1, L"Renamed"), S_OK);
    EXPECT_EQ(GetText(1), "Renamed");
    EXPECT_TRUE(doc->IsModified());

    ASSERT_EQ(Get(3, v), S_OK);
    ASSERT_EQ(v.vt, VT_DISPATCH);
    EXPECT_EQ(v.pdispVal, doc->GetCurrentPicture()->GetIDispatch(false));
    // A plain copy of the variant that takes no reference of its own, so v alone is cleared below;
    // clearing both would release the picture twice.
    VARIANT picture = v;
    EXPECT_EQ(Put(3, picture), DISP_E_EXCEPTION) << "picture cannot be set";
    VariantClear(&v);
    // Setting the export path succeeds but has no effect: the property goes on giving the
    // document's own path, unlike the picture, which refuses with an exception.
    EXPECT_EQ(PutText(4, L"C:\\elsewhere.wmf"), S_OK);
    EXPECT_NE(GetText(4), "C:\\elsewhere.wmf");
}

// Reads two bytes with the low one first, whatever the byte order of the machine. Both bytes must
// exist.
uint16_t Word(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] | (b[at + 1] << 8));
}

TEST_F(AutomationTest, ThePlaceableExportIsTheMetafileBehindItsHeader)
{
    Open(kS1000d);
    const std::string path = GetText(4);
    ASSERT_FALSE(path.empty());
    const std::vector<uint8_t> file = Bytes(path);
    // The header takes 22 bytes, and the metafile starts right behind it.
    ASSERT_GT(file.size(), 22u);
    EXPECT_EQ(Word(file, 0) | (uint32_t(Word(file, 2)) << 16), 0x9AC6CDD7u);
    // The checksum is the exclusive or of the ten words before it, the two of the key included.
    uint16_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= Word(file, i);
    EXPECT_EQ(Word(file, 20), checksum);
    const RECT r = doc->GetPictureRect();
    EXPECT_EQ(Word(file, 10), r.right);
    EXPECT_EQ(Word(file, 12), r.bottom);
    EXPECT_EQ(Word(file, 14), doc->GetUnitsPerInch());
    // The body plays back to the records of the imported picture.
    std::vector<uint8_t> records(GetEnhMetaFileBits(doc->GetMetafile(), 0, nullptr));
    // The call above, with no buffer, only returned the size; this one fills the vector.
    GetEnhMetaFileBits(doc->GetMetafile(), UINT(records.size()), records.data());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 22, file.end()), records);
    // Equal bytes are not the whole test: Windows must also accept what follows the header as an
    // enhanced metafile. The handle made here is the test's own and is deleted below.
    HENHMETAFILE body = SetEnhMetaFileBits(UINT(file.size() - 22), file.data() + 22);
    EXPECT_NE(body, nullptr);
    DeleteEnhMetaFile(body);

    EXPECT_EQ(GetText(4), path) << "one file per picture";
    Open(kS1000d);
    const std::string again = GetText(4);
    EXPECT_NE(again, path) << "a new import, a new file";
    // A page from elsewhere gets no local path.
    ctrl.SetContainerUrl("http://example.com/page.html");
    EXPECT_EQ(GetText(4), "");
    ctrl.SetContainerUrl("file:///C:/pages/page.html");
    // Back on a local page the same path returns: the web page hid the export but did not cause a
    // new one.
    EXPECT_EQ(GetText(4), again);
}

TEST(PlaceableHeader, KeyBoxScaleAndChecksum)
{
    unsigned char header[22];
    CLmDoc::MakePlaceableHeader(RECT{0, 0, 16383, 8192}, 2000, header);
    const std::vector<uint8_t> b(header, header + 22);
    // Worked out: the key words give CDD7 ^ 9AC6 = 5711, the right edge 3FFF makes it 68EE, the
    // bottom 2000 makes it 48EE, and the scale 07D0 gives 4F3E. The remaining words are 0.
    EXPECT_EQ(Word(b, 20), 0x4F3E);
    EXPECT_EQ(Word(b, 14), 2000);
    // A scale beyond 16 bits shrinks with the box, keeping the size in inches.
    CLmDoc::MakePlaceableHeader(RECT{0, 0, 16383, 4096}, 163830, header);
    const std::vector<uint8_t> c(header, header + 22);
    EXPECT_LE(Word(c, 14), 0xFFFF);
    // The box is 16383 / 163830 = 0.1 inch wide. Box and scale have to shrink by the same factor
    // to keep that; the tolerance allows for rounding to whole units.
    EXPECT_NEAR(double(Word(c, 10)) / Word(c, 14), 0.1, 0.001);
    EXPECT_NEAR(double(Word(c, 12)) / Word(c, 14), 4096.0 / 163830, 0.001);
    uint16_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= Word(c, i);
    EXPECT_EQ(Word(c, 20), checksum);
}

TEST_F(AutomationTest, SaveAsCopiesTheDrawingByteForByte)
{
    Open(kS1000d);
    // An empty file, one of 4096 bytes and one a single byte longer: a copy that stumbles over no
    // data or drops a short last piece fails here.
    for (size_t size : {size_t(0), size_t(4096), size_t(4097)}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7 + 3);
        const std::string source = testfiles::writeTemp("source-" + std::to_string(size), bytes);
        // The copy reads the file the path name points to, not the drawing opened above; these
        // sources are no drawings at all.
        doc->SetPathName(source.c_str());
        doc->chosen = testfiles::tempPath("saved-" + std::to_string(size) + ".cgm");
        // Goes in through the command number, while the calls below use OnFileSaveAs directly;
        // both ask for a path and then copy.
        EXPECT_TRUE(doc->OnCmdMsg(57604));
        EXPECT_TRUE(doc->asked);
        EXPECT_EQ(Bytes(doc->chosen), bytes) << size;
    }
    doc->SetPathName(kS1000d.c_str());
    doc->chosen = testfiles::tempPath("drawing.cgm");
    doc->OnFileSaveAs();
    EXPECT_EQ(Bytes(doc->chosen), Bytes(kS1000d));
    EXPECT_TRUE(doc->reports.empty());

    doc->chosen.clear();
    doc->OnFileSaveAs();
    EXPECT_TRUE(doc->reports.empty()) << "cancelled";

    const std::string nowhere = testfiles::tempPath("missing-folder") + "\\x.cgm";
    // The target's folder does not exist, so the copy answers 0 and reports. In the second failure
    // the source is missing, yet the report names the target there too.
    EXPECT_EQ(doc->CopyFileTo(nowhere.c_str()), 0);
    doc->SetPathName((kS1000d + ".gone").c_str());
    EXPECT_EQ(doc->CopyFileTo(testfiles::tempPath("y.cgm").c_str()), 0);
    EXPECT_EQ(doc->reports, (std::vector<std::string>{nowhere + " 1 61698 with cause",
                                                      testfiles::tempPath("y.cgm") + " 1 61698 with cause"}));
}

}  // namespace
