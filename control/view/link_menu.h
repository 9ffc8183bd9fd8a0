// Filling a link menu from a hotspot's links and mapping a chosen item back
// to its link. A menu lists at most kLinkMenuCapacity links, with the ids
// first .. first + kLinkMenuCapacity - 1, so the ids never reach the next
// range or other commands.
#pragma once

#include "document/link_uri.h"
#include "narrow_string.h"

#include <windows.h>

constexpr int kLinkMenuCapacity = 99;
// Characters of a title or screen tip that an item shows; a longer text is
// cut and ends in "...".
constexpr int kLinkTextMaxChars = 128;

// A text as a menu item shows it literally: bounded, every "&" doubled.
CString LinkMenuText(const CString& text);

// With other than exactly one link: replaces the popup's direct items with
// ids in the range of `firstId` by one item per link (the first
// kLinkMenuCapacity), labelled with the titles, at the place of the first of
// them. A popup without an item of the range is left alone. The popup's item
// count afterwards; -1 when `popup` is no menu.
int FillLinkMenu(HMENU popup, UINT firstId, const CLmLinkUriArray& links);

// Gives the popup's title item the screen tip, disabled but not greyed;
// false when the popup has no title item.
bool SetLinkTitleItem(HMENU popup, const CString& screenTip);

// The link a chosen item stands for: its index, or -1 when the command is
// outside the range of `firstId` or past the links.
int LinkIndexOfCommand(UINT command, UINT firstId, int linkCount);
