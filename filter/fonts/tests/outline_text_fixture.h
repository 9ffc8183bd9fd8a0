// Outline-font text on the fixture fonts through a recording driver without
// text entries: Helvetica at height 100, upright, path right, aligned at the
// position, with the outline simulation chosen.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "layer_fixture.h"
#include "fonts/manager/font_manager.h"
#include "fonts/text/outline_text.h"
#include "fonts/text/text_pieces.h"

class OutlineTextFixture : public ::testing::Test {
protected:
    LayerFixture f;

    void SetUp() override
    {
        kqrOlf_font_Close();
        ASSERT_EQ(kqrOlf_font_Init(CGM_FONT_FIXTURE_DIR "/directory"), 0);
        installOutlineText();
        f.driver.emptySlot<Slot_text>();
        f.attach();
        TextAttributeRecord& t = f.os->outputLayer->text;
        std::strcpy(t.fontName, "Helvetica");
        t.characterHeight = 100;
        t.characterExpansion = 1;
        t.characterSpacing = 0;
        t.baseX = 1;
        t.baseY = 0;
        t.upX = 0;
        t.upY = 1;
        t.textPath = PathRight;
        t.horizontalAlignment = 0;
        t.verticalAlignment = 0;
        f.os->outputLayer->textSimulationChoice = 3;
        f.take();
    }
    void TearDown() override
    {
        txtFreePieces();
        kqrOlfSetGlyphSink(nullptr);
        kqrOlf_font_Close();
    }
};
