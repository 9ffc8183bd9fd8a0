/*
 * Owns one GDI handle at a time and deletes it on destruction. The create functions store their
 * result through Attach, and Detach hands ownership to the caller.
 */
#include "gdi_object.h"

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

bool CGdiObject::Attach(HGDIOBJ object)
{
    // Refusing while a handle is held keeps that handle from being overwritten and lost.
    if (m_hObject || !object)
        return false;
    m_hObject = object;
    return true;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

bool CGdiObject::DeleteObject()
{
    // If Windows refuses the deletion, the handle is kept so that it can be tried again.
    if (!m_hObject || !::DeleteObject(m_hObject))
        return false;
    m_hObject = nullptr;
    return true;
}

bool CBitmap::CreateCompatibleBitmap(HDC dc, int width, int height)
{
    // Checked before creating, since Attach would refuse the new bitmap and nobody would own it.
    if (m_hObject || width <= 0 || height <= 0)
        return false;
    return Attach(::CreateCompatibleBitmap(dc, width, height));
}

bool CPalette::CreatePalette(const LOGPALETTE* palette)
{
    return !m_hObject && palette && Attach(::CreatePalette(palette));
}

int CPalette::GetEntryCount() const
{
    WORD count = 0;
    // For a palette, GetObjectA fills in a single WORD, the number of entries.
    if (!m_hObject || !GetObjectA(m_hObject, sizeof count, &count))
        return 0;
    return count;
}
