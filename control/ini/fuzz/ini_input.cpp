/*
 * Drives the ini store with arbitrary text and aborts when one of its promises breaks. runIniInput
 * reads the text into a tree and uses the printed form as the reference for all comparisons.
 * namesOf scans the same text independently of the store, and the names it finds feed the lookups
 * and changes that follow. An Error from the store is counted as a permitted outcome, whereas a
 * failed require ends the process.
 */
#include "ini_input.h"

#include "ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Limits each set of names, since lookups tries every combination: at most 8 * 8 * 8 = 512, with
// four queries each. The "" entries of Names count towards it.
constexpr size_t MaxNames = 8;

// Aborting is what lets the fuzzer record the input as a failure; a return value would go
// unnoticed.
void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "ini_fuzz: %s\n", what);
        std::abort();
    }
}

std::string print(const IniFile& file)
{
    std::ostringstream out;
    out << file;
    return out.str();
}

void read(IniFile& file, const std::string& text)
{
    std::istringstream in(text);
    in >> file;
}

// The empty path stands for keys ahead of any header, and the empty attribute asks for the value
// of the key itself.
struct Names {
    std::set<std::string> paths{""};
    std::set<std::string> keys;
    std::set<std::string> attributes{""};
};

void add(std::set<std::string>& set, const std::string& name)
{
    if (set.size() < MaxNames)
        set.insert(name);
}

// The names a reader of the text would meet, found the simple way.
Names namesOf(const std::string& text)
{
    Names names;
    std::istringstream in(text);
    std::string line;
    std::string path;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line.compare(0, 2, "</") == 0) {
            // The name in a closing header is not compared, just as in ReadIniFile: "a/b" becomes
            // "a", and "a" becomes "".
            const size_t slash = path.rfind('/');
            path.erase(slash == std::string::npos ? 0 : slash);
        } else if (line[0] == '<') {
            const std::string name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
            add(names.paths, name);
            if (!path.empty())
                path += '/';
            path += name;
            add(names.paths, path);
        } else if (line[0] == '[') {
            const size_t end = line.find_first_of(" ]");
            // For "[k a=1]=v" the blank is found at 2, so one character from position 1 gives "k";
            // the loop below then picks up "a".
            add(names.keys, line.substr(1, end == std::string::npos ? std::string::npos : end - 1));
            for (size_t at = line.find(' '); at != std::string::npos; at = line.find(' ', at + 1))
                add(names.attributes, line.substr(at + 1, line.find('=', at) - at - 1));
        } else {
            add(names.keys, line.substr(0, line.find('=')));
        }
    }
    return names;
}

// No "[" and no carriage return but one ending a line: the tree a reading
// builds then writes back as text that reads into the same tree.
bool roundTrips(const std::string& text)
{
    if (text.find('[') != std::string::npos)
        return false;
    for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1))
        if (at + 1 < text.size() && text[at + 1] != '\n')
            return false;
    return true;
}

// Each combination has its own try, so one Error does not cut the remaining lookups short.
void lookups(const IniFile& file, const Names& names, IniRun& run)
{
    for (const std::string& path : names.paths) {
        for (const std::string& key : names.keys) {
            for (const std::string& attribute : names.attributes) {
                try {
                    run.valueBytes += file.GetString(key, path, attribute).size();
                    run.numbers += file.GetLong(key, path, attribute) != 0;
                    run.numbers += file.GetDouble(key, path, attribute) != 0;
                    run.numbers += file.GetBool(key, path, attribute);
                } catch (const Error&) {
                    ++run.errors;
                }
            }
        }
        for (bool recursive : {false, true}) {
            std::ostringstream out;
            try {
                file.PrintSection(out, recursive, path);
            } catch (const Error&) {
                ++run.errors;
            }
        }
    }
}
}  // namespace

IniRun runIniInput(const uint8_t* data, size_t size)
{
    IniRun run;
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile file;
    try {
        read(file, text);
    } catch (const Error&) {
        ++run.errors;
        run.refused = true;
        return run;
    }
    const std::string printed = print(file);
    run.printedBytes = printed.size();

    // Starts from a copy, so this also shows that a copied tree takes further reads like the
    // original.
    IniFile again(file);
    read(again, text);
    require(print(again) == printed, "a second read of the same text changed the tree");

    if (roundTrips(text)) {
        IniFile back;
        read(back, printed);
        require(print(back) == printed, "the written tree does not read back as written");
        run.roundTripChecked = true;
    }

    const Names names = namesOf(text);
    lookups(file, names, run);

    IniFile changed;
    changed = file;
    const IniFile& self = changed;
    // Assigning through the reference is a self-assignment, which has to leave the tree intact.
    changed = self;
    require(print(changed) == printed, "a copy differs from its original");
    try {
        // The first refusal, for instance of a name holding a carriage return, skips all remaining
        // changes and removals. The checks below hold either way.
        for (const std::string& path : names.paths)
            for (const std::string& key : names.keys)
                changed.SetValue(key, "v", path, "a", "1");
        for (const std::string& path : names.paths)
            changed.RemoveSection(path);
    } catch (const Error&) {
        ++run.errors;
    }
    // Shows that copies are deep: no section may be shared between the two trees.
    require(print(file) == printed, "changing a copy changed its original");
    lookups(changed, names, run);
    changed.Clear();
    require(print(changed).empty(), "a cleared tree writes text");
    return run;
}
