// ApsPlayer: plays a picture's enhanced metafile record by record and
// applies, between a structure's "BegApsBody_<id>" and "EndAps_<id>"
// comments, the structure's current visibility and styles: fill colour,
// edge visibility, text colour, text font and text size.
//
// While a hidden structure is open nothing is drawn, but every record that
// keeps the handle table and the selection as the metafile expects (object
// creation, selection, deletion, text colour) still plays. An object made
// restyled inside a structure is made again as recorded when the structure
// ends, and the recorded text colour comes back, so no style outlives its
// structure.
#pragma once

#include "document/pic.h"

#include <windows.h>

#include <map>
#include <vector>

class ApsPlayer {
public:
    explicit ApsPlayer(CLmPic& picture);
    virtual ~ApsPlayer() = default;

    // Enumerates the metafile into the context onto the rectangle (logical
    // units) through PlayRecord. False when the enumeration fails.
    bool Play(HDC dc, HENHMETAFILE metafile, const RECT& bounds);
    // The state a playback starts from; Play begins with it.
    void Start(HDC dc);
    // One record; the enumeration callback forwards here. Always 1.
    virtual int PlayRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles);

    int HiddenDepth() const { return m_hiddenDepth; }

protected:
    // A structure's body begins, and it ends (after its styles are undone).
    virtual void Opened(CLmAps* aps) { (void)aps; }
    virtual void Closed(CLmAps* aps) { (void)aps; }
    // Plays a record into the context and handle table of the playback.
    void PlayAsIs(const ENHMETARECORD* record);

private:
    // A structure between its body and end comments.
    struct OpenStructure {
        CLmAps* aps;
        bool hidden;
    };
    // A handle-table slot holding an object made restyled: the record as it
    // was, and the stack index of the block whose style changed it.
    struct Restyled {
        std::vector<BYTE> recorded;
        size_t depth;
        bool afterBrush;
    };

    void Comment(const ENHMETARECORD* record);
    void Begin(const CString& id);
    void End(const CString& id);
    // Closes the innermost open structure and makes again, under the styles
    // now in force, what it restyled.
    void Close();
    // Replaces the object in the slot by one made from the recorded record.
    void Remake(DWORD slot, const Restyled& restyled);

    // The first block from the top with a non-inherited style of that name,
    // and its index on the stack; null when none.
    const Style* FindStyle(const char* name, size_t& index) const;
    bool ValidSlot(DWORD slot) const { return slot != 0 && slot < static_cast<DWORD>(m_handles); }
    void PlayBrush(const ENHMETARECORD* record);
    void PlayPen(const ENHMETARECORD* record, bool afterBrush);
    void PlayTextColor(const ENHMETARECORD* record);
    void PlayFont(const ENHMETARECORD* record);
    void PlayText(const ENHMETARECORD* record);
    void Select(const ENHMETARECORD* record);
    // The slot is made anew or deleted: what was known of it goes.
    void Forget(DWORD slot);
    // The recorded record of an object restyled by the block at that stack
    // index; nothing is kept for the picture's own block (index 0).
    void Remember(DWORD slot, const ENHMETARECORD* record, size_t depth, bool afterBrush);

    CLmPic& m_picture;
    HDC m_dc = nullptr;
    HANDLETABLE* m_table = nullptr;
    int m_handles = 0;
    int m_hiddenDepth = 0;
    std::vector<const Styled*> m_styleStack;
    std::vector<OpenStructure> m_open;
    bool m_afterBrush = false;
    // Height ratio of each font slot: new height / recorded height.
    std::map<DWORD, double> m_fontRatio;
    // The font slot selected last; 0 for a stock font or none.
    DWORD m_selectedFont = 0;
    std::map<DWORD, Restyled> m_restyled;
    COLORREF m_recordedTextColor = 0;
    // Stack index of the block whose style changed the text colour; 0 for
    // none or the picture's own block, which never ends.
    size_t m_textColorDepth = 0;
};
