// Region capture of TEXT and RESTRICTED TEXT: the string's measured box,
// or the restricted box, placed at the text position by the alignment.
#include "fonts/text/text_regions.h"

#include <cstring>

#include "interpreter/records/output_state.h"
#include "fonts/text/text_input.h"
#include "output/structures/aps_regions.h"
#include "fonts/text/text_metrics.h"
#include "fonts/text/text_pieces.h"

void txtApsTextRegion(DevicePoint position, int32_t, const char* text, int32_t length)
{
    TextPiece piece{};
    piece.text = const_cast<char*>(text ? text : "");
    piece.length = text ? length : 0;
    piece.attributes = currentOutputState()->outputLayer->text;
    TextFrame* frame = nullptr;
    if (txtNewFrame(&frame) != 0)
        return;
    piece.frame = frame;
    txtFontMetrics(&piece.attributes, frame);
    txtMakeFrame(&piece.attributes, frame);
    float e[2] = {0.0f, 0.0f};
    txtExtent(e, &piece);
    txtFreeFrame(frame);
    outApsTextBoxRegion(position, e[0], e[1]);
}

void txtApsRestrictedTextRegion(DevicePoint position, int32_t)
{
    const TextElementState& e = *textElementState();
    outApsTextBoxRegion(position, e.restrictedWidth, e.restrictedHeight);
}
