// The type information the control's type library gives the dispatch
// interfaces of its script objects. The interfaces form one family of
// identifiers that differ in their first field only.
#pragma once

#include <windows.h>
#include <oaidl.h>

// The control's type library, version 1.0.
extern const GUID LIBID_LUMENOLib;

enum class ScriptInterface : unsigned long {
    LmDoc = 0x9757ED50,
    LmPic = 0x9757ED52,
    LmAps = 0x9757ED54,
    LmApsAttr = 0x9757ED56,
    LmSdrItem = 0x9757ED58,
    LmEvent = 0x9757ED5A,
    WebCGMMetafile = 0x9757ED62,
    WebCGMNode = 0x9757ED64,
    WebCGMPicture = 0x9757ED66,
    WebCGMNodeList = 0x9757ED68,
    WebCGMAppStructure = 0x9757ED6A,
    WebCGMAttr = 0x9757ED6C,
    WebCGMEvent = 0x9757ED6E,
    WebCGMMetadata = 0x9757ED70,
    WebCGMText = 0x9757ED72,
};

// The interface's identifier.
IID ScriptInterfaceId(ScriptInterface which);
// Its type information with a reference for the caller, from the registered
// type library, else from the one the module carries; null when neither
// loads.
ITypeInfo* ScriptTypeInfo(ScriptInterface which);
