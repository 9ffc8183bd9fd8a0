// What the frame and its toolbar ask of the picture window they show (the
// active view): the highlight-all button's press and release, and the menu
// translator for the tool tips. A view without it gets neither.
#pragma once

class MenuTranslator;

class PictureWindowLink {
public:
    virtual void PressHighlightAll() = 0;
    virtual void ReleaseHighlightAll() = 0;
    // Null when the window has none.
    virtual MenuTranslator* GetMenuTranslator() = 0;

protected:
    ~PictureWindowLink() = default;
};
