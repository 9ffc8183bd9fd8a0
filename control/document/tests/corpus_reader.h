// A reader of its own for binary CGM files, for checking the document's
// model: the structures of the first picture with their attributes (values
// written as the model dump writes data items), and the texts drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReadStructure {
    std::string id;
    std::string type;
    std::string parent;  // "-" at the top
    std::vector<std::pair<std::string, std::string>> attributes;  // name, items
    int regionShapes = 0;
    int fileAttributes = 0;  // APPLICATION STRUCTURE ATTRIBUTE elements
};

struct ReadPicture {
    std::vector<std::string> pictureNames;  // every picture of the file
    std::vector<ReadStructure> structures;  // the first picture's, in file order
    std::vector<std::string> texts;         // the first picture's text runs
    bool understood = true;                 // false: a precision this reader does not know
};

ReadPicture ReadFirstPicture(const std::vector<uint8_t>& file);
