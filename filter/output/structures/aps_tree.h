// The output layer's tree of application structures of one picture: nesting,
// id reuse and attribute inheritance between a structure's begin and end.
#pragma once
#include <cstdint>

struct AttributeBlock;

struct ApsCounted {
    int32_t length;
    uint8_t* bytes;   // owned; length bytes, no terminator
};

// Each node is allocated on its own, so a node's address stays valid while
// its parent's child array grows.
struct ApsNode {
    ApsNode* parent;
    ApsCounted id;
    ApsCounted type;
    int32_t inheritance;
    ApsNode** children;
    int32_t childCount;
    int32_t reuseCount;            // later structures with the same id
    AttributeBlock* endBlock;      // made at END when inheritance is on
    AttributeBlock* beginBlock;    // saved at BEGIN when inheritance is on
};

// After the driver's beginAps entry. Nothing without an id or a type; an
// allocation or copy failure leaves no node.
void outApsBegin(const char* id, int32_t idLength, const char* type, int32_t typeLength, int32_t inheritance);
// After the driver's endAps entry.
void outApsEnd();
// End of picture: every node, the top-level array, the current node.
void outApsFreeTree();
