/*
 * Answers how a toolbar button or menu item should look from a constant table of commands and
 * rules. QueryCommandUpdate finds the command's row through FindCommandUpdate and applies the
 * row's rule to the view state it is given. Nothing in the view is changed here: leaving pan mode
 * is only requested through endPanMode, and the caller has to carry it out.
 */
#include "view/command_update.h"

#include "view/view_commands.h"
#include "view/view_modes.h"

// A command needs a row here, or QueryCommandUpdate reports it as not handled. The search takes
// the first match, so a second row for the same command would never be reached; otherwise the
// order is free.
const CommandUpdateEntry kCommandUpdates[] = {
    {ID_VIEW_NAVIGATE, UpdateRule::RadioWhenMode, kModeNavigate},
    {ID_VIEW_MAGNIFY, UpdateRule::RadioWhenMode, kModeMagnify},
    {ID_VIEW_PAN, UpdateRule::PanMode, kModePan},
    // Nothing enters the reserved mode, so this never shows selected.
    {ID_VIEW_MAGNIFIER, UpdateRule::RadioWhenMode, kModeReserved},
    {ID_VIEW_ZOOM_IN_MODE, UpdateRule::RadioWhenMode, kModeZoomIn},
    {ID_VIEW_ZOOM_OUT_MODE, UpdateRule::RadioWhenMode, kModeZoomOut},
    {ID_VIEW_ZOOM_RECT, UpdateRule::RadioWhenMode, kModeZoomRect},
    {ID_VIEW_HOME, UpdateRule::Enabled, 0},
    {ID_VIEW_SCALE_TO_FIT, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_SCALE_TO_FILL, UpdateRule::EnabledUnlessFill, 0},
    {ID_VIEW_FIT_ALL, UpdateRule::Enabled, 0},
    {ID_VIEW_FIT_HEIGHT, UpdateRule::Enabled, 0},
    {ID_VIEW_FIT_WIDTH, UpdateRule::Enabled, 0},
    {ID_VIEW_ORIGINAL_SIZE, UpdateRule::Enabled, 0},
    {ID_VIEW_ZOOM_RESET, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_ZOOM_IN, UpdateRule::Enabled, 0},
    {ID_VIEW_ZOOM_OUT, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_LINE_LEFT, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_LINE_UP, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_LINE_RIGHT, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_LINE_DOWN, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_PAGE_LEFT, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_PAGE_UP, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_PAGE_RIGHT, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_PAGE_DOWN, UpdateRule::EnabledUnlessFit, 0},
    {ID_VIEW_REFRESH, UpdateRule::Enabled, 0},
    {ID_HIGHLIGHT_ALL, UpdateRule::Enabled, 0},
    {ID_VIEW_BIRDSEYE, UpdateRule::CheckBirdsEye, 0},
    {ID_VIEW_BIRDSEYE_TOGGLE, UpdateRule::Enabled, 0},
    {ID_VIEW_ROTATE_MINUS, UpdateRule::Enabled, 0},
    {ID_VIEW_ROTATE_PLUS, UpdateRule::Enabled, 0},
    {ID_VIEW_HIGHLIGHT_CONTEXT, UpdateRule::Enabled, 0},
    {ID_HELP_FINDER, UpdateRule::Enabled, 0},
    {ID_RL_OPENDLG, UpdateRule::Enabled, 0},
    {ID_RL_OPTIONS, UpdateRule::Enabled, 0},
    {ID_RL_MODE, UpdateRule::Enabled, 0},
    {ID_RL_LINE_MODE, UpdateRule::Enabled, 0},
    {ID_RL_TEXT_MODE, UpdateRule::Enabled, 0},
    {ID_RL_ELLIPSE_MODE, UpdateRule::Enabled, 0},
    {ID_RL_FREE_MODE, UpdateRule::Enabled, 0},
    {ID_RL_HIGHLIGHT_MODE, UpdateRule::Enabled, 0},
    {ID_RL_EDIT_MODE, UpdateRule::Enabled, 0},
    {ID_RL_ROTATE_MODE, UpdateRule::Enabled, 0},
    {ID_RL_RECT_MODE, UpdateRule::Enabled, 0},
    {ID_FILE_INFO, UpdateRule::Enabled, 0},
    {ID_RL_DELETE, UpdateRule::Enabled, 0},
    {ID_RL_COPY, UpdateRule::Enabled, 0},
    {ID_RL_PASTE, UpdateRule::Enabled, 0},
    {ID_RL_UNDO, UpdateRule::Enabled, 0},
    {ID_VIEW_SCROLLBAR, UpdateRule::Enabled, 0},
};

// Counted here because the header declares the array without a size; new rows are included by
// themselves.
const size_t kCommandUpdateCount = sizeof kCommandUpdates / sizeof kCommandUpdates[0];

const CommandUpdateEntry* FindCommandUpdate(UINT command)
{
    for (size_t i = 0; i < kCommandUpdateCount; ++i)
        if (kCommandUpdates[i].command == command)
            return &kCommandUpdates[i];
    return nullptr;
}

bool QueryCommandUpdate(UINT command, const ViewCommandState& view, CommandUiState* out)
{
    const CommandUpdateEntry* entry = FindCommandUpdate(command);
    if (!entry)
        return false;
    // Starts as enabled, with the mark untouched and no mode change, so each case sets only what
    // differs and plain Enabled sets nothing.
    CommandUiState state;
    switch (entry->rule) {
    case UpdateRule::Enabled:
        break;
    case UpdateRule::RadioWhenMode:
        state.mark = view.mode == entry->mode ? CommandMark::RadioOn : CommandMark::RadioOff;
        break;
    case UpdateRule::PanMode:
        state.mark = view.mode == entry->mode ? CommandMark::RadioOn : CommandMark::RadioOff;
        // In pan mode with fit on, the answer is RadioOn, disabled and endPanMode true; with fit
        // off it is RadioOn, enabled and false. The mark still tells the mode before the caller
        // leaves it.
        state.enabled = !view.fit;
        state.endPanMode = view.fit && view.mode == entry->mode;
        break;
    case UpdateRule::EnabledUnlessFit:
        state.enabled = !view.fit;
        break;
    // Reads fill alone, so the command stays available in fit mode.
    case UpdateRule::EnabledUnlessFill:
        state.enabled = !view.fill;
        break;
    case UpdateRule::CheckBirdsEye:
        // The item stays enabled in both states, as it has to work for showing and for hiding.
        state.mark = view.birdsEyeShown ? CommandMark::Checked : CommandMark::Unchecked;
        break;
    }
    *out = state;
    return true;
}
