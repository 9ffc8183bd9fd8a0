/*
 * Serves many small files out of one container file, giving each member a read position of its
 * own. kqr_cfInit opens the container and loads its directory; cfopen looks a member up there and
 * opens the container itself if need be. cfread and cfclose then find the member's state through
 * the low byte of the handle. All of this rests on one static container with a single FILE shared
 * by the members, so calls from several threads need a lock outside.
 */
#include "fonts/files/compound_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "fonts/files/font_messages.h"
#include "interpreter/records/alloc.h"

namespace {
namespace cf = olf::compound;

struct MemberState {
    int32_t handle;       // HandleBase | index when open, -1 when closed
    int32_t bytesRead;
    int32_t position;     // absolute
    int32_t remaining;
    int32_t atEnd;
};

struct Container {
    std::string path;
    FILE* file = nullptr;
    int32_t count = 0;
    CompoundFileEntry* directory = nullptr;
    MemberState* members = nullptr;
    int verbose = 0;
    bool notFoundShown = false;
};

Container container;

// With the count back at 0, cfopen finds no member and memberIndex turns away handles given out
// earlier.
void releaseDirectory()
{
    kqr_free(container.directory);
    kqr_free(container.members);
    container.directory = nullptr;
    container.members = nullptr;
    container.count = 0;
}

// Also the starting state of a member: position at its first byte, whole size remaining. The
// directory entry has to be in place, since offset and size come from it.
void closedState(int32_t index)
{
    const CompoundFileEntry& e = container.directory[index];
    container.members[index] = {-1, 0, e.offset, e.size, 0};
}

// Reads one big-endian 32-bit integer at the container's position.
bool getint(int32_t* value)
{
    // Assembled from single bytes by shifts, so the value comes out the same on hosts of either
    // byte order.
    uint8_t b[4];
    if (std::fread(b, 1, 4, container.file) != 4) {
        cfMessage("getint: premature EOF");
        return false;
    }
    *value = int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
    return true;
}

bool getbytes(void* buffer, size_t n)
{
    if (std::fread(buffer, 1, n, container.file) != n) {
        cfMessage("getint: premature EOF");
        return false;
    }
    return true;
}

bool sameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    // True only if both names ended together; "ab" and "abc" agree in the loop and differ here.
    return *a == *b;
}

// Index of an open member's handle, or -1.
int32_t memberIndex(int32_t handle)
{
    // 0xFF05 gives index 5. The sign test below is needed for -1, whose low byte would give 255.
    int32_t index = handle & 0xFF;
    return handle >= 0 && index < container.count ? index : -1;
}

int fail(const char* text)
{
    cfMessage(text);
    return -1;
}
}

int cfSetVerbose(int flag)
{
    container.verbose = flag;
    return flag;
}

void cfMessage(const char* text)
{
    if (container.verbose)
        fontMessage("cflib", text);
}

int kqr_cfInit(const char* path, const CompoundFileEntry** directory)
{
    if (container.file)
        return 0;
    if (path)
        container.path = path;
    container.file = std::fopen(container.path.c_str(), "rb");
    if (!container.file) {
        // The flag is shared with cfopen, so of all failed lookups the first alone produces a
        // message.
        if (!container.notFoundShown) {
            std::string text = "compound font file " + container.path + " not found";
            cfMessage(text.c_str());
            container.notFoundShown = true;
        }
        return -1;
    }
    char magic[4];
    if (std::fread(magic, 1, 4, container.file) != 4 || std::memcmp(magic, cf::Magic, 4) != 0) {
        std::string text = "kqr_cfInit: compound file " + container.path + " type error";
        return fail(text.c_str());
    }
    int32_t unused, n;
    if (!getint(&unused))
        return fail("kqr_cfInit: compound file error(1)");
    if (!getint(&n))
        return fail("kqr_cfInit: compound file error(2)");
    if (n == 0)
        return fail("empty compound file");
    // Handles address members by their low byte.
    if (n < 0 || n > cf::MaxMembers)
        return fail("kqr_cfInit: compound file error(2)");
    releaseDirectory();
    auto* entries = static_cast<CompoundFileEntry*>(kqr_calloc(size_t(n), sizeof(CompoundFileEntry)));
    if (!entries)
        return fail("cfInit: alloc memory error(cfde)");
    auto* members = static_cast<MemberState*>(kqr_calloc(size_t(n), sizeof(MemberState)));
    if (!members) {
        kqr_free(entries);
        return fail("cfInit: alloc memory error(ofc)");
    }
    // Filled through local pointers: a short read frees both tables here and leaves the container
    // with count 0.
    for (int32_t i = 0; i < n; ++i) {
        CompoundFileEntry& e = entries[i];
        if (!getint(&e.offset) || !getint(&e.size) || !getbytes(e.name, cf::NameSize)) {
            kqr_free(entries);
            kqr_free(members);
            return -1;
        }
        // A name that fills all 30 bytes ends here all the same.
        e.name[cf::NameSize] = '\0';
        // A member that lies outside 32-bit file positions reads nothing.
        if (e.offset < 0 || e.size < 0 || e.size > INT32_MAX - e.offset)
            e.size = 0;
    }
    container.directory = entries;
    container.members = members;
    container.count = n;
    // closedState works on the container's own tables, so this has to follow their installation
    // above.
    for (int32_t i = 0; i < n; ++i)
        closedState(i);
    // The caller gets a view of the container's own table, which kqr_cfExit frees.
    if (directory) {
        *directory = entries;
        return n;
    }
    return 0;
}

int kqr_cfExit()
{
    // The path stays remembered, so a later cfopen can open the same container again.
    if (container.file)
        std::fclose(container.file);
    container.file = nullptr;
    releaseDirectory();
    return 0;
}

int32_t cfopen(const char* path)
{
    if (!path)
        return -1;
    // Drops the directory part with either kind of slash: "fonts\a/b.olf" is looked up as "b.olf".
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    // The result can be ignored: after a failed opening the count is 0 and the loop below finds
    // nothing.
    kqr_cfInit(nullptr, nullptr);
    for (int32_t i = 0; i < container.count; ++i) {
        if (!sameIgnoringCase(container.directory[i].name, base))
            continue;
        MemberState& m = container.members[i];
        // A second opening returns the same handle and leaves the position alone, so both users
        // share one read position, and one cfclose resets it for both.
        if (m.handle != -1) {
            cfMessage("file already open");
            if ((m.handle & 0xFF) != i)
                cfMessage("file data corrupt");
            return m.handle;
        }
        closedState(i);
        m.handle = cf::HandleBase | i;
        return m.handle;
    }
    if (!container.notFoundShown) {
        std::string text = std::string("file ") + path + "(" + base + ") not found";
        cfMessage(text.c_str());
        container.notFoundShown = true;
    }
    return -1;
}

int32_t cfread(int32_t handle, void* buffer, int32_t n)
{
    int32_t index = memberIndex(handle);
    if (index < 0 || !container.file || n < 0) {
        cfMessage("cfread: bad file pointer");
        return 0;
    }
    MemberState& m = container.members[index];
    // Cuts the request at the member's end: with 10 bytes remaining, n = 40 reads 10 and does not
    // run into the next member.
    int32_t want = n < m.remaining ? n : m.remaining;
    // Another member may have moved the shared FILE since the last call, so each read seeks to its
    // own position first.
    if (want <= 0 || std::fseek(container.file, m.position, SEEK_SET) != 0)
        return 0;
    int32_t got = int32_t(std::fread(buffer, 1, size_t(want), container.file));
    m.bytesRead += got;
    m.position += got;
    m.remaining -= got;
    // Set by the read that takes the last byte, not by a later one that comes back empty.
    if (m.remaining < 1)
        m.atEnd = 1;
    return got;
}

int cfclose(int32_t handle)
{
    int32_t index = memberIndex(handle);
    if (index < 0)
        cfMessage("cfread: bad file pointer");
    else
        closedState(index);
    return 0;
}

int cfAtEnd(int32_t handle)
{
    int32_t index = memberIndex(handle);
    return index < 0 ? 0 : container.members[index].atEnd;
}
