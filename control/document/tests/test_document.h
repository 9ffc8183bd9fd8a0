// A document whose filter side the tests set: the callbacks it registers
// are recorded (and can then be called as the filter would), its decoder
// answers scripted members, and its fields are reachable.
#pragma once

#include "document/lm_doc_cgm.h"

#include <string>
#include <vector>

struct RegisteredCallback {
    int32_t kind;
    CixCallback function;
    int32_t user;
};

// One member the scripted decoder delivers: floats for VDC and reals,
// integers otherwise, texts for the string types.
struct ScriptedMember {
    int32_t type;
    std::vector<float> reals;
    std::vector<int32_t> integers;
    std::vector<std::string> texts;
};

class TestDocument : public CLmDocCgm {
public:
    explicit TestDocument(CommLMCtrl* ctrl) : CLmDocCgm(ctrl) {}

    // Registrations go to RegisteredCallbacks(); the decoder plays Members().
    void UseRecordingFilter();
    void UseSpotgen(LmText2HotspotFn function) { m_text2Hotspot = function; }
    // The registered function of a kind (after RegisterFilterCallbacks(1, 1, 0)).
    CixCallback Callback(int32_t kind) const;
    int32_t User() const { return static_cast<int32_t>(reinterpret_cast<intptr_t>(static_cast<const CObject*>(this))); }

    void SetPictureBox(const RectF& box) { m_pictureBox = box; }
    void SetVdcExtent(const RectF& extent) { m_vdcExtent = extent; }
    void SetPictureRect(const RECT& rect) { m_pictureRect = rect; }
    void SetLocalCopy(const CString& path) { m_localCopy = path; }
    void SetRequest(int32_t number, const CString& id)
    {
        m_requestedNumber = number;
        m_requestedId = id;
    }
    bool WriteOptionsInto(HGLOBAL block)
    {
        m_options = block;
        bool written = WriteImportOptions();
        m_options = nullptr;
        return written;
    }

    // Filter-side calls of one kind, as the filter makes them.
    int32_t Fire(int32_t kind, void* data, const void* first = nullptr, const void* second = nullptr) const
    {
        return Callback(kind)(data, first, second, User());
    }
    void BeginPicture(const char* name);
    void BeginAps(const char* id, const char* type);
    // The members go to the scripted decoder, then kind 12 fires.
    void Attribute(const char* name, std::vector<ScriptedMember> members);
    int32_t BeginBody(const char* id);
    void EndAps(const char* id);
};

std::vector<RegisteredCallback>& RegisteredCallbacks();
std::vector<ScriptedMember>& Members();
int DecodeFreeCalls();
