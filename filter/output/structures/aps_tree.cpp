/*
 * Keeps a node for each structure begun in a picture, also after its end, so that a later
 * structure with the same id can start from the attributes the earlier one ended with. outApsBegin
 * hangs a node under the open one and makes it current, and outApsEnd steps back to the parent.
 * With inheritance on, the first replaces the contents of the current attribute block and the
 * second puts the saved ones back, so the calls must nest. The tree lives in the current output
 * state until outApsFreeTree.
 */
#include "output/structures/aps_tree.h"

#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/output_state.h"

namespace {

OutputState& out() { return *currentOutputState(); }

bool sameBytes(const ApsCounted& a, const char* bytes, int32_t length)
{
    return a.length == length && (length == 0 || std::memcmp(a.bytes, bytes, size_t(length)) == 0);
}

// Last to first, each node before its children.
ApsNode* findIn(ApsNode* const* nodes, int32_t count, const char* id, int32_t length)
{
    // Going backwards lets the later of two siblings with the same id win.
    for (int32_t i = count - 1; i >= 0; --i) {
        ApsNode* node = nodes[i];
        if (sameBytes(node->id, id, length))
            return node;
        if (ApsNode* found = findIn(node->children, node->childCount, id, length))
            return found;
    }
    return nullptr;
}

bool copyCounted(ApsCounted* to, const char* bytes, int32_t length)
{
    to->bytes = static_cast<uint8_t*>(kqr_malloc(size_t(length)));
    if (!to->bytes)
        return false;
    std::memcpy(to->bytes, bytes, size_t(length));
    // Set last, so a failed allocation leaves the length of the zeroed node at 0.
    to->length = length;
    return true;
}

void freeBlock(AttributeBlock*& block)
{
    if (!block)
        return;
    freeAttrBlock(block);
    kqr_free(block);
    block = nullptr;
}

// A new block holding a copy of source; null on failure.
AttributeBlock* blockCopy(const AttributeBlock* source)
{
    auto* block = static_cast<AttributeBlock*>(kqr_calloc(1, sizeof(AttributeBlock)));
    if (!block)
        return nullptr;
    // freeBlock also nulls the pointer, so a failed copy returns null.
    if (copyAttrBlock(source, block) != 0)
        freeBlock(block);
    return block;
}

// Does not unlink the node from its parent's array, so it suits nodes not yet attached or a tree
// being dropped whole.
void freeNode(ApsNode* node)
{
    for (int32_t i = node->childCount - 1; i >= 0; --i)
        freeNode(node->children[i]);
    kqr_free(node->children);
    kqr_free(node->id.bytes);
    kqr_free(node->type.bytes);
    freeBlock(node->endBlock);
    freeBlock(node->beginBlock);
    kqr_free(node);
}

bool append(ApsNode*** array, int32_t* count, ApsNode* node)
{
    // The count rises only once there is room; on failure the node still belongs to the caller.
    if (growArray(size_t(*count) + 1, array) != 0)
        return false;
    (*array)[(*count)++] = node;
    return true;
}

}  // namespace

void outApsBegin(const char* id, int32_t idLength, const char* type, int32_t typeLength, int32_t inheritance)
{
    if (!id || idLength <= 0 || !type || typeLength <= 0)
        return;
    OutputState& os = out();
    // Searched before the new node is attached, so it cannot find itself. A reused id takes the
    // earlier structure's inheritance in place of the argument.
    ApsNode* earlier = findIn(os.apsTopNodes, os.apsTopCount, id, idLength);
    if (earlier) {
        ++earlier->reuseCount;
        inheritance = earlier->inheritance;
    }
    auto* node = static_cast<ApsNode*>(kqr_calloc(1, sizeof(ApsNode)));
    if (!node)
        return;
    node->inheritance = inheritance;
    if (!copyCounted(&node->id, id, idLength) || !copyCounted(&node->type, type, typeLength)) {
        freeNode(node);
        return;
    }
    AttributeBlock* current = os.currentBlock;
    if (inheritance && current) {
        node->beginBlock = blockCopy(current);
        // An earlier structure that is still open has no end block yet, so a nested one with the
        // same id starts from the defaults.
        const AttributeBlock* start = earlier && earlier->endBlock ? earlier->endBlock : &os.defaultAttributes;
        if (!node->beginBlock || copyAttrBlock(start, current) != 0) {
            if (node->beginBlock)
                copyAttrBlock(node->beginBlock, current);
            freeNode(node);
            return;
        }
    }
    ApsNode* parent = os.apsCurrent;
    const bool added = parent ? append(&parent->children, &parent->childCount, node)
                              : append(&os.apsTopNodes, &os.apsTopCount, node);
    if (!added) {
        // The attributes must go back before freeNode, which releases the saved copy with the
        // node.
        if (node->beginBlock && current)
            copyAttrBlock(node->beginBlock, current);
        freeNode(node);
        return;
    }
    node->parent = parent;
    // Moved last, so a failed begin leaves the current structure as it was.
    os.apsCurrent = node;
}

void outApsEnd()
{
    OutputState& os = out();
    ApsNode* node = os.apsCurrent;
    if (!node)
        return;
    AttributeBlock* current = os.currentBlock;
    if (node->inheritance && current) {
        freeBlock(node->endBlock);
        // The end attributes have to be copied before the restore below overwrites them.
        node->endBlock = blockCopy(current);
        if (node->beginBlock)
            copyAttrBlock(node->beginBlock, current);
    }
    // The node stays in the tree for later lookups; after a top-level structure the current node
    // is null.
    os.apsCurrent = node->parent;
}

void outApsFreeTree()
{
    OutputState* os = currentOutputState();
    if (!os)
        return;
    for (int32_t i = os->apsTopCount - 1; i >= 0; --i)
        freeNode(os->apsTopNodes[i]);
    kqr_free(os->apsTopNodes);
    // Clearing the array, count and current node lets the next picture start with an empty tree.
    os->apsTopNodes = nullptr;
    os->apsTopCount = 0;
    os->apsCurrent = nullptr;
}
