// The picture window's keyboard table: its entries as loaded, and key
// messages translated by it into the commands.
#include "view/command_update.h"
#include "view/view_accelerators.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

// Checks the accelerator resource on two levels: the loaded table against an expected copy, entry
// by entry, and the commands that key messages produce through it. The KeyTarget fixture holds a
// window that records WM_COMMAND and a loaded table. Translation compares Ctrl, Shift and Alt with
// the thread's key state, so that state has to be right before a message is offered to the table.
// One test sets the state and posts messages itself; the other sends keystrokes through the system
// and lets them set it.
constexpr BYTE kVirt = FVIRTKEY | FNOINVERT;
// With FCONTROL alone the entry matches only while Ctrl is down and both Shift and Alt are up.
constexpr BYTE kCtrl = FVIRTKEY | FNOINVERT | FCONTROL;
constexpr BYTE kShift = FVIRTKEY | FNOINVERT | FSHIFT;

// The fields are compared with fVirt, key and cmd of an ACCEL. Where flags lack FVIRTKEY, as for
// '+' and '-', key is a character code and matches WM_CHAR rather than WM_KEYDOWN.
struct Entry {
    BYTE flags;
    WORD key;
    WORD command;
};

// In resource order.
const Entry kTable[] = {
    {FNOINVERT, '+', 33202},   {FNOINVERT, '-', 33203},    {kCtrl, 'C', 32831},         {kCtrl, 'D', 32847},
    {kVirt, 'M', 33004},       {kVirt, 'N', 33001},        {kVirt, 'P', 33003},         {kCtrl, 'V', 32832},
    {kVirt, VK_ADD, 33202},    {kVirt, VK_DELETE, 32830},  {kVirt, VK_DOWN, 33304},     {kCtrl, VK_DOWN, 33308},
    {kVirt, VK_ESCAPE, 33001}, {kVirt, VK_F5, 33012},      {kVirt, VK_HOME, 32787},     {kCtrl, VK_HOME, 33008},
    {kShift, VK_HOME, 33007},  {kVirt, VK_LEFT, 33301},    {kCtrl, VK_LEFT, 33305},     {kVirt, VK_NEXT, 33308},
    {kVirt, VK_NUMPAD0, 33001}, {kVirt, VK_NUMPAD1, 33002}, {kVirt, VK_NUMPAD2, 32785}, {kVirt, VK_NUMPAD3, 33003},
    {kVirt, VK_NUMPAD4, 32841}, {kVirt, VK_NUMPAD5, 32794}, {kVirt, VK_NUMPAD7, 32787}, {kVirt, VK_PRIOR, 33306},
    {kVirt, VK_RIGHT, 33303},  {kCtrl, VK_RIGHT, 33307},   {kVirt, VK_SUBTRACT, 33203}, {kVirt, VK_UP, 33302},
    {kCtrl, VK_UP, 33306},     {kVirt, 'Z', 33002},        {kCtrl, 'Z', 615},
};

// Looks in the executable's own resources, so the test program has to link the accelerator table.
// The caller destroys the handle.
HACCEL LoadTable()
{
    return LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_VIEW_ACCELERATORS));
}

TEST(ViewAccelerators, TableHoldsTheEntriesInOrder)
{
    HACCEL table = LoadTable();
    ASSERT_NE(table, nullptr);
    // Without a buffer the call copies nothing and returns the number of entries.
    int count = CopyAcceleratorTableA(table, nullptr, 0);
    ASSERT_EQ(count, VIEW_ACCELERATOR_COUNT);
    // The loop below indexes kTable by the loaded count, so both lengths must agree before it
    // starts.
    ASSERT_EQ(count, static_cast<int>(sizeof kTable / sizeof kTable[0]));
    std::vector<ACCEL> entries(static_cast<size_t>(count));
    ASSERT_EQ(CopyAcceleratorTableA(table, entries.data(), count), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(entries[i].fVirt, kTable[i].flags) << "entry " << i;
        EXPECT_EQ(entries[i].key, kTable[i].key) << "entry " << i;
        EXPECT_EQ(entries[i].cmd, kTable[i].command) << "entry " << i;
        // Every key reaches a command the picture window handles.
        EXPECT_NE(FindCommandUpdate(entries[i].cmd), nullptr) << "entry " << i << " command " << entries[i].cmd;
    }
    DestroyAcceleratorTable(table);
}

// A window that records the commands it receives.
class KeyTarget : public ::testing::Test {
protected:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COMMAND) {
            // The pointer is stored only after creation. Messages sent while the window is being
            // created never reach this line, because none of them is WM_COMMAND.
            auto* self = reinterpret_cast<KeyTarget*>(GetWindowLongPtrA(window, GWLP_USERDATA));
            // The whole wParam is kept: its low word is the command and its high word tells an
            // accelerator from a menu.
            self->m_commands.push_back(wParam);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ViewAcceleratorsTarget";
        // SetUp runs for each test. From the second one on the class already exists and this call
        // fails, which does no harm, since CreateWindowA finds the first registration.
        RegisterClassA(&wc);
        m_window = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(m_window, nullptr);
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_table = LoadTable();
        ASSERT_NE(m_table, nullptr);
    }
    void TearDown() override
    {
        // The key state belongs to the thread and outlives the fixture, so a held modifier would
        // carry over into the next test.
        SetModifiers(false, false, false);
        DestroyAcceleratorTable(m_table);
        DestroyWindow(m_window);
    }

    // Reads the whole key state, changes just the modifier bytes and writes it back. The general
    // and the left-hand key are set together so that they agree, and bit 0x80 means down.
    static void SetModifiers(bool ctrl, bool shift, bool alt)
    {
        BYTE keys[256] = {};
        ASSERT_TRUE(GetKeyboardState(keys));
        const BYTE down = 0x80;
        keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? down : 0;
        keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? down : 0;
        keys[VK_MENU] = keys[VK_LMENU] = alt ? down : 0;
        ASSERT_TRUE(SetKeyboardState(keys));
    }

    // Posts the key message, takes it from the queue and offers it to the
    // table as a message loop would. The commands it produced.
    std::vector<WPARAM> Press(UINT message, WPARAM key, bool ctrl, bool shift, bool alt)
    {
        m_commands.clear();
        SetModifiers(ctrl, shift, alt);
        // The low word is a repeat count of 1; bit 29 is the context code, set when Alt is held.
        LPARAM lParam = 1 | (alt ? (1L << 29) : 0);
        EXPECT_TRUE(PostMessageA(m_window, message, key, lParam));
        MSG msg;
        while (PeekMessageA(&msg, m_window, 0, 0, PM_REMOVE)) {
            // TranslateAcceleratorA sends WM_COMMAND straight to the window procedure, so
            // m_commands is filled when it returns. TranslateMessage is not called, so a
            // WM_KEYDOWN makes no WM_CHAR that could match a character entry as well.
            if (!TranslateAcceleratorA(m_window, m_table, &msg))
                DispatchMessageA(&msg);
        }
        return m_commands;
    }

    HWND m_window = nullptr;
    HACCEL m_table = nullptr;
    std::vector<WPARAM> m_commands;
};

struct KeyCase {
    const char* name;
    UINT message;
    // A character code for WM_CHAR, a virtual key for the key-down messages.
    WPARAM key;
    bool ctrl, shift, alt;
    UINT command;  // 0: no command
};

// Commands are given by name here and by number in kTable, so the two tables together also tie
// each name used to its number.
const KeyCase kKeys[] = {
    {"plus character", WM_CHAR, '+', false, false, false, ID_VIEW_ZOOM_IN},
    {"minus character", WM_CHAR, '-', false, false, false, ID_VIEW_ZOOM_OUT},
    {"Num +", WM_KEYDOWN, VK_ADD, false, false, false, ID_VIEW_ZOOM_IN},
    {"Num -", WM_KEYDOWN, VK_SUBTRACT, false, false, false, ID_VIEW_ZOOM_OUT},
    {"N", WM_KEYDOWN, 'N', false, false, false, ID_VIEW_NAVIGATE},
    {"Esc", WM_KEYDOWN, VK_ESCAPE, false, false, false, ID_VIEW_NAVIGATE},
    {"Num 0", WM_KEYDOWN, VK_NUMPAD0, false, false, false, ID_VIEW_NAVIGATE},
    {"Z", WM_KEYDOWN, 'Z', false, false, false, ID_VIEW_MAGNIFY},
    {"Num 1", WM_KEYDOWN, VK_NUMPAD1, false, false, false, ID_VIEW_MAGNIFY},
    {"Num 2", WM_KEYDOWN, VK_NUMPAD2, false, false, false, ID_VIEW_ZOOM_RECT},
    {"P", WM_KEYDOWN, 'P', false, false, false, ID_VIEW_PAN},
    {"Num 3", WM_KEYDOWN, VK_NUMPAD3, false, false, false, ID_VIEW_PAN},
    {"M", WM_KEYDOWN, 'M', false, false, false, ID_VIEW_MAGNIFIER},
    {"Num 4", WM_KEYDOWN, VK_NUMPAD4, false, false, false, ID_FILE_INFO},
    {"Num 5", WM_KEYDOWN, VK_NUMPAD5, false, false, false, ID_RL_OPENDLG},
    {"Num 7", WM_KEYDOWN, VK_NUMPAD7, false, false, false, ID_VIEW_FIT_ALL},
    {"Home", WM_KEYDOWN, VK_HOME, false, false, false, ID_VIEW_FIT_ALL},
    {"Ctrl+Home", WM_KEYDOWN, VK_HOME, true, false, false, ID_VIEW_SCALE_TO_FILL},
    {"Shift+Home", WM_KEYDOWN, VK_HOME, false, true, false, ID_VIEW_SCALE_TO_FIT},
    {"F5", WM_KEYDOWN, VK_F5, false, false, false, ID_VIEW_REFRESH},
    {"Left", WM_KEYDOWN, VK_LEFT, false, false, false, ID_VIEW_LINE_LEFT},
    {"Up", WM_KEYDOWN, VK_UP, false, false, false, ID_VIEW_LINE_UP},
    {"Right", WM_KEYDOWN, VK_RIGHT, false, false, false, ID_VIEW_LINE_RIGHT},
    {"Down", WM_KEYDOWN, VK_DOWN, false, false, false, ID_VIEW_LINE_DOWN},
    {"Ctrl+Left", WM_KEYDOWN, VK_LEFT, true, false, false, ID_VIEW_PAGE_LEFT},
    {"Ctrl+Up", WM_KEYDOWN, VK_UP, true, false, false, ID_VIEW_PAGE_UP},
    {"PgUp", WM_KEYDOWN, VK_PRIOR, false, false, false, ID_VIEW_PAGE_UP},
    {"Ctrl+Right", WM_KEYDOWN, VK_RIGHT, true, false, false, ID_VIEW_PAGE_RIGHT},
    {"Ctrl+Down", WM_KEYDOWN, VK_DOWN, true, false, false, ID_VIEW_PAGE_DOWN},
    {"PgDn", WM_KEYDOWN, VK_NEXT, false, false, false, ID_VIEW_PAGE_DOWN},
    {"Ctrl+D", WM_KEYDOWN, 'D', true, false, false, ID_VIEW_HIGHLIGHT_CONTEXT},
    {"Ctrl+C", WM_KEYDOWN, 'C', true, false, false, ID_RL_COPY},
    {"Ctrl+V", WM_KEYDOWN, 'V', true, false, false, ID_RL_PASTE},
    {"Ctrl+Z", WM_KEYDOWN, 'Z', true, false, false, ID_RL_UNDO},
    {"Del", WM_KEYDOWN, VK_DELETE, false, false, false, ID_RL_DELETE},
    // Modifiers must match exactly; keys the table lacks reach nothing.
    {"Shift+Left", WM_KEYDOWN, VK_LEFT, false, true, false, 0},
    {"Ctrl+Shift+Home", WM_KEYDOWN, VK_HOME, true, true, false, 0},
    {"Shift+N", WM_KEYDOWN, 'N', false, true, false, 0},
    {"Alt+N", WM_SYSKEYDOWN, 'N', false, false, true, 0},
    {"D alone", WM_KEYDOWN, 'D', false, false, false, 0},
    {"C alone", WM_KEYDOWN, 'C', false, false, false, 0},
    {"F6", WM_KEYDOWN, VK_F6, false, false, false, 0},
    {"Num 6", WM_KEYDOWN, VK_NUMPAD6, false, false, false, 0},
    {"plus key as virtual key", WM_KEYDOWN, VK_OEM_PLUS, false, false, false, 0},
    {"letter N as character", WM_CHAR, 'N', false, false, false, 0},
};

TEST_F(KeyTarget, KeysReachTheirCommands)
{
    for (const KeyCase& c : kKeys) {
        std::vector<WPARAM> commands = Press(c.message, c.key, c.ctrl, c.shift, c.alt);
        if (!c.command) {
            EXPECT_TRUE(commands.empty()) << c.name << " gave " << (commands.empty() ? 0 : commands[0]);
            continue;
        }
        // Exactly one: a key must not trigger two entries. A failure here also ends the loop,
        // leaving the remaining keys untried.
        ASSERT_EQ(commands.size(), 1u) << c.name;
        EXPECT_EQ(LOWORD(commands[0]), c.command) << c.name;
        EXPECT_EQ(HIWORD(commands[0]), 1) << c.name << ": not marked as from an accelerator";
    }
}

// Keys typed through the system's input queue, modifiers included: the key
// state the table reads is the one the input itself left.
TEST_F(KeyTarget, TypedKeysReachTheirCommands)
{
    // Starts with the modifiers up; from here on only the typed input changes them.
    SetModifiers(false, false, false);
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
    SetFocus(m_window);
    // Typed keys go to the window with the focus, so without it they would land elsewhere and the
    // wait below would run out.
    ASSERT_EQ(GetFocus(), m_window);
    struct Typed {
        const char* name;
        WORD modifier;  // 0: none
        WORD key;
        UINT command;
    };
    const Typed typed[] = {
        {"Ctrl+Home", VK_CONTROL, VK_HOME, ID_VIEW_SCALE_TO_FILL},
        {"Shift+Home", VK_SHIFT, VK_HOME, ID_VIEW_SCALE_TO_FIT},
        {"Home", 0, VK_HOME, ID_VIEW_FIT_ALL},
        {"Ctrl+Down", VK_CONTROL, VK_DOWN, ID_VIEW_PAGE_DOWN},
        {"P", 0, 'P', ID_VIEW_PAN},
    };
    for (const Typed& t : typed) {
        std::vector<INPUT> inputs;
        auto add = [&inputs](WORD key, bool up) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        };
        // The modifier goes down before the key and up after it, so it is held for the whole
        // keystroke and released again for the next case.
        if (t.modifier)
            add(t.modifier, false);
        add(t.key, false);
        add(t.key, true);
        if (t.modifier)
            add(t.modifier, true);
        m_commands.clear();
        // SendInput returns how many events it inserted; a smaller number means that the input was
        // blocked.
        ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size())
            << t.name;
        // The input arrives asynchronously, so the loop polls for up to 2 seconds. The unsigned
        // subtraction stays right when the tick count wraps round.
        DWORD start = GetTickCount();
        while (m_commands.empty() && GetTickCount() - start < 2000) {
            MSG msg;
            // Taking a key message from the queue updates the thread's key state, so Ctrl already
            // counts as down when the Home message behind it is translated.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (!TranslateAcceleratorA(m_window, m_table, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
            Sleep(10);
        }
        ASSERT_EQ(m_commands.size(), 1u) << t.name;
        EXPECT_EQ(LOWORD(m_commands[0]), t.command) << t.name;
    }
}

}  // namespace
