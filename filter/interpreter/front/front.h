// The only way into the interpreter from outside: instances, options,
// metafiles and pictures through commands on 32-bit argument words.
#pragma once
#include <cstdio>

#include "interpreter/records/cgm_values.h"

struct OutputState;

enum InterpreterCommand {
    CmdCreate = 0,
    CmdAttachMetafile = 1,
    CmdAttachDriver = 2,
    CmdPicturesByNumber = 3,
    CmdIgnored = 4,
    CmdListPictureNames = 5,
    CmdClose = 6,
    CmdPicturesByName = 7,
};

void vrnCommand(OutputState* handle, int command, int* count, FrontWord* words, int* status);
void vrnSetOption(OutputState* handle, int option, int count, FrontWord* values, int* status);
int vrnOpenFile(OutputState* handle, const char* path, int* encoding, FILE** stream);
int vrnStatusClass(OutputState* handle, int status);
int vrnFindFontDir();

void vrnCurrentElement(int pair[2]);
int vrnSkipPicture(OutputState* handle);
const char* vrnErrText(OutputState* handle, int code);

// Reader-level inquiries.
int rsxCurrentElementCode();
const char* rsxEncodingName(int encoding);
int rsxColourComponentCount();
