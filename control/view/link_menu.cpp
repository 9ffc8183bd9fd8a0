/*
 * Rewrites the link items of a popup and maps a chosen command back to an index. FillLinkMenu
 * gives link n the id firstId + n, and LinkIndexOfCommand undoes that sum, so both have to be
 * given the same firstId and the same list of links.
 */
#include "view/link_menu.h"

#include "view/view_commands.h"

namespace {

bool InRange(UINT id, UINT firstId)
{
    // Comparing the difference avoids overflow in firstId plus the capacity.
    return id >= firstId && id - firstId < static_cast<UINT>(kLinkMenuCapacity);
}

}  // namespace

CString LinkMenuText(const CString& text)
{
    const char* begin = text;
    const char* end = begin;
    // Counted by characters so a cut never splits a double-byte character.
    for (int chars = 0; *end && chars < kLinkTextMaxChars; ++chars)
        end = CharNextA(end);
    CString cut(begin, static_cast<int>(end - begin));
    if (*end)
        cut += "...";
    CString shown;
    for (int i = 0; i < cut.GetLength(); ++i) {
        shown += cut.GetAt(i);
        // Testing single bytes is enough: "&" is below the values that a trail byte of a
        // double-byte character can take.
        if (cut.GetAt(i) == '&')
            shown += '&';
    }
    return shown;
}

int FillLinkMenu(HMENU popup, UINT firstId, const CLmLinkUriArray& links)
{
    int count = GetMenuItemCount(popup);
    if (count < 0 || links.GetSize() == 1)
        return count;
    int place = -1;
    // Runs backwards so that a deletion does not shift items still to be visited; place ends as
    // the lowest deleted position.
    for (int i = count - 1; i >= 0; --i) {
        // Submenus answer -1, which no range holds.
        UINT id = GetMenuItemID(popup, i);
        if (!InRange(id, firstId))
            continue;
        DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
        place = i;
    }
    if (place < 0)
        return count;
    int shown = links.GetSize() < kLinkMenuCapacity ? links.GetSize() : kLinkMenuCapacity;
    for (int n = 0; n < shown; ++n) {
        const CLmLinkUri* link = links.GetAt(n);
        // A null link still gets an item, with empty text, so that later ids keep matching their
        // indexes.
        CString text = link ? LinkMenuText(link->GetTitle()) : CString();
        InsertMenuA(popup, static_cast<UINT>(place + n), MF_BYPOSITION | MF_STRING, firstId + static_cast<UINT>(n),
                    text);
    }
    return GetMenuItemCount(popup);
}

bool SetLinkTitleItem(HMENU popup, const CString& screenTip)
{
    int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        if (GetMenuItemID(popup, i) != ID_LINK_TITLE)
            continue;
        CString text = LinkMenuText(screenTip);
        return ModifyMenuA(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | MF_DISABLED, ID_LINK_TITLE,
                           text) != FALSE;
    }
    return false;
}

int LinkIndexOfCommand(UINT command, UINT firstId, int linkCount)
{
    if (!InRange(command, firstId))
        return -1;
    int n = static_cast<int>(command - firstId);
    return n < linkCount ? n : -1;
}
