/*
 * Plays the filter's side for a document under test: it records the callbacks the document
 * registers, calls them with counted texts, and decodes from a script. The state is file-wide and
 * shared by all TestDocument objects. A test calls UseRecordingFilter first, then lets the
 * document register its callbacks, and only then fires events, because Callback finds nothing
 * before that.
 */
#include "test_document.h"

#include <cstring>
#include <deque>

namespace {
std::vector<RegisteredCallback> registered;
std::vector<ScriptedMember> members;
std::deque<ScriptedMember> pending;
// Decode hands out pointers into these buffers, so they are kept after it returns.
std::vector<std::vector<unsigned char>> delivered;
int freeCalls = 0;
// A deque does not move its elements when it grows at the end, so the c_str() pointers given out
// stay valid, even for short strings held inside the object.
std::deque<std::string> keptTexts;

int32_t WINAPI Register(int32_t kind, CixCallback function, int32_t user)
{
    registered.push_back({kind, function, user});
    return 0;
}

int32_t WINAPI Decode(const void* sdr, int32_t, int32_t* type, int32_t* count, void** values, int32_t* aux)
{
    // The first call with data takes over the script and empties it. Later calls deliver one
    // member each, and 1 then ends the caller's loop.
    if (sdr && pending.empty() && !members.empty()) {
        pending.assign(members.begin(), members.end());
        members.clear();
    }
    if (pending.empty())
        return 1;
    ScriptedMember m = pending.front();
    pending.pop_front();
    *type = m.type;
    *aux = 0;
    std::vector<unsigned char> bytes;
    if (!m.texts.empty()) {
        *count = static_cast<int32_t>(m.texts.size());
        bytes.resize(m.texts.size() * sizeof(CixSdrString));
        for (size_t i = 0; i < m.texts.size(); ++i) {
            keptTexts.push_back(m.texts[i]);
            CixSdrString s{static_cast<int32_t>(m.texts[i].size()), keptTexts.back().c_str()};
            std::memcpy(&bytes[i * sizeof s], &s, sizeof s);
        }
    } else if (!m.reals.empty()) {
        *count = static_cast<int32_t>(m.reals.size());
        bytes.resize(m.reals.size() * 4);
        std::memcpy(bytes.data(), m.reals.data(), bytes.size());
    } else {
        *count = static_cast<int32_t>(m.integers.size());
        bytes.resize(m.integers.size() * 4);
        std::memcpy(bytes.data(), m.integers.data(), bytes.size());
    }
    delivered.push_back(bytes);
    *values = delivered.back().data();
    return 0;
}

void WINAPI DecodeFree(void*)
{
    ++freeCalls;
}

CixCounted Text(const char* text)
{
    return CixCounted{static_cast<int32_t>(std::strlen(text)), text};
}
}  // namespace

std::vector<RegisteredCallback>& RegisteredCallbacks()
{
    return registered;
}

std::vector<ScriptedMember>& Members()
{
    return members;
}

int DecodeFreeCalls()
{
    return freeCalls;
}

void TestDocument::UseRecordingFilter()
{
    m_registerCallback = &Register;
    m_decodeSdr = &Decode;
    m_decodeFree = &DecodeFree;
}

CixCallback TestDocument::Callback(int32_t kind) const
{
    // Searched from the back, so the latest registration of a kind wins over those of earlier
    // tests.
    for (auto it = registered.rbegin(); it != registered.rend(); ++it)
        if (it->kind == kind)
            return it->function;
    return nullptr;
}

void TestDocument::BeginPicture(const char* name)
{
    CixCounted n = Text(name);
    Fire(5, &n);
}

void TestDocument::BeginAps(const char* id, const char* type)
{
    CixCounted i = Text(id), t = Text(type);
    int32_t inheritance = 0;
    Fire(11, &i, &t, &inheritance);
}

void TestDocument::Attribute(const char* name, std::vector<ScriptedMember> scripted)
{
    members = std::move(scripted);
    // Drops members an earlier, unfinished decode left behind.
    pending.clear();
    CixCounted id = Text("open"), n = Text(name);
    static const char sdrBytes[4] = {1, 2, 3, 4};
    CixCounted data{4, sdrBytes};
    Fire(12, &id, &n, &data);
}

int32_t TestDocument::BeginBody(const char* id)
{
    CixCounted i = Text(id);
    return Fire(13, &i);
}

void TestDocument::EndAps(const char* id)
{
    CixCounted i = Text(id);
    Fire(14, &i);
}
