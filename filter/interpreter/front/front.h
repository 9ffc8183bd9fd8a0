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

// Codes of vrnSetOption; all others are accepted and ignored.
enum InterpreterOption {
    OptVdcClamp = 2,                // VDC integer clamp: mode 0, 16 or 32
    OptTrace = 5,                   // trace switch
    OptFontMapPath = 8,             // font-map file path (text)
    OptFontDirectory = 9,           // font directory (text)
    OptTextAttributesOff = 10,      // text attribute switch off
    OptMaxPointsPerCall = 11,       // maximum points per driver call
    OptMemoryInput = 13,            // memory input buffer size
    OptDriverOverride = 16,         // driver-use override bits
    OptRotation = 18,               // rotation in degrees
    OptOutlineText = 19,            // outline text on, with its parameter
    OptTextMode = 20,               // text mode 0..2
    OptClosingCornerOff = 22,       // closing-corner switch off
    OptStopRequest = 23,            // stop request
    OptGreyFuzz = 24,               // grey fuzz percentage
    OptRestrictedTextFit = 25,      // restricted-text fitting mode
    OptImageSwitch = 26,            // image switch: image bands wanted
    OptImageBandBudget = 27,        // image band budget
    OptMaxPointsPerPolygon = 28,    // maximum points per polygon
    OptTextSimulation = 29,         // text simulation on
    OptMaxPointsPerPolygonSet = 30, // maximum points per polygon set
    OptMetafileProducer = 31,       // metafile producer code
    OptStoredSwitch = 32,           // a switch that is only stored
    OptApsBodyCapture = 33,         // application-structure body capture switch
    OptIdentity = 34,               // identity switch: VDC are device coordinates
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
