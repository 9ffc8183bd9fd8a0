// Update rules of the picture window's commands: whether a toolbar button or
// menu item is enabled, checked or selected, answered from the few view
// members the rules read. The window's update handlers are one lookup.
#pragma once

#include <windows.h>

// What the rules read of the view and its scroll view.
struct ViewCommandState {
    int mode = 0;              // the view's ViewMode
    bool fit = false;          // fit mode
    bool fill = false;         // fill mode
    bool birdsEyeShown = false;
};

enum class UpdateRule {
    Enabled,          // enabled; the check state is left alone
    RadioWhenMode,    // radio mark while the view is in the rule's mode
    PanMode,          // radio in pan mode, enabled unless fit; fit ends pan mode
    EnabledUnlessFit,
    EnabledUnlessFill,
    CheckBirdsEye,    // check mark while the overview is shown
};

struct CommandUpdateEntry {
    UINT command;
    UpdateRule rule;
    int mode;  // the mode of RadioWhenMode and PanMode; else 0
};

enum class CommandMark { Untouched, Unchecked, Checked, RadioOff, RadioOn };

struct CommandUiState {
    bool enabled = true;
    CommandMark mark = CommandMark::Untouched;
    // Fit mode was entered while panning: the view returns to navigate mode.
    bool endPanMode = false;
};

// Every command the picture window handles, each once.
extern const CommandUpdateEntry kCommandUpdates[];
extern const size_t kCommandUpdateCount;

// The entry of a command; null when the picture window does not handle it.
const CommandUpdateEntry* FindCommandUpdate(UINT command);
// The state of a command the window handles; false (and `out` untouched) for
// any other command.
bool QueryCommandUpdate(UINT command, const ViewCommandState& view, CommandUiState* out);
