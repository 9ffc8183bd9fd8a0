// Registration of the module's classes and type library under the classes
// root: the control class with its ProgID, the property page class and the
// type library embedded as resource TYPELIB 1. Each answers true on success.
#pragma once

#include <windows.h>
#include <oaidl.h>

// HKCR\CLSID\{clsid}: the type name; InprocServer32 (this module, apartment
// threading), ProgID, Control, Insertable, ToolboxBitmap32 ("module, id"),
// MiscStatus "0" with MiscStatus\1 the status bits, TypeLib and Version
// "major.minor"; HKCR\<progId>: the type name and its CLSID.
bool AfxOleRegisterControlClass(REFCLSID clsid, const char* progId, const char* typeName, UINT bitmapId,
                                DWORD miscStatus, REFGUID libId, WORD major, WORD minor);
// HKCR\CLSID\{clsid}: the type name and InprocServer32 (apartment threading).
bool AfxOleRegisterPropertyPageClass(REFCLSID clsid, const char* typeName);
// Removes HKCR\CLSID\{clsid} with its subkeys and, when given, HKCR\<progId>.
// A key already gone is no failure.
bool AfxOleUnregisterClass(REFCLSID clsid, const char* progId);
bool AfxOleRegisterTypeLib();
// The type library: the registered one, else the one the module carries; a
// new reference, or null when neither loads.
ITypeLib* AfxLoadTypeLib(REFGUID libId, WORD major, WORD minor);
bool AfxOleUnregisterTypeLib(REFGUID libId, WORD major, WORD minor);

// "{XXXXXXXX-...}" of a GUID, 8-bit.
bool AfxGuidText(REFGUID guid, char text[39]);
