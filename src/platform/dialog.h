// dialog.h -- the setup and search dialogs as GTK 3 windows: widgets only, the rules live above.
// GTK is in the dialog module (wirlo-dialogs.so), opened the first time a dialog is asked for.
#pragma once

#include <string>
#include <vector>

struct PlatformWindow;
struct PlatformDialog;

// 1 when dialogs can be shown: the dialog module opened and GTK started in it (first call: C
// locale kept, X11 back end, so that GTK and SDL share one display server). 0 with a headless
// SDL driver, without a display server, when GTK refuses to start or when the module is missing
// or of another build (the log says which); the answer of the first call holds for the run.
int platform_dialogs_available();

// Where the module is looked for, in order, by a program in programFolder: the folder it is
// installed in relative to the program, then beside the program (the build tree). Never the
// current folder, nor anywhere the environment names.
std::vector<std::string> platform_dialog_module_paths(const std::string& programFolder);
// Tests: look for the module in folder only (a test program is not where the reader is).
void platform_dialogs_use_module_folder(const char* folder);

// Commands a dialog reports. Buttons report the id they were given; these are the others.
constexpr int kDialogClosed = 0x10;         // closed by the window manager
constexpr int kDialogEscape = 0x1B;         // Escape pressed
constexpr int kDialogRowActivated = 0x202;  // a list line double-clicked or Enter on the list
constexpr int kDialogChanged = 0x200;       // anything else the dialog saw: a toggle, a pointer move

constexpr int kDialogMaxButtons = 4;
constexpr int kDialogMaxGroups = 8;

// One group box of automatic radio buttons.
struct DialogRadioGroup {
    const char* title = "";  // the frame's label
    int column = 0;          // 0, 1 or 2 from the left
    int buttonCount = 0;
    const char* buttons[kDialogMaxButtons] = {};
    int checked = -1;  // index of the checked button; -1 none
};

// A push button and where it sits: place 0 bottom left, 1 bottom right, 2 under column 2.
struct DialogButton {
    const char* text = "";
    int command = 0;
    int place = 0;
    int isDefault = 0;
};

// The setup dialog's controls and their state.
struct SetupDialogForm {
    const char* caption = "";
    DialogRadioGroup groups[kDialogMaxGroups];
    int groupCount = 0;
    int sleepGroup = -1;  // the group whose frame also holds the digits-only box
    const char* sleepLabel = "";
    std::string sleepText;  // the box's text
    DialogButton buttons[kDialogMaxButtons];
    int buttonCount = 0;
};

// Shows the setup dialog modally with no owner; null when dialogs are not available.
PlatformDialog* platform_setup_dialog_open(const SetupDialogForm& form);
// Runs GTK's loop until a button is pressed or the window is closed (before the reader's
// window exists only); the button's command or kDialogClosed. Escape is ignored.
int platform_setup_dialog_wait(PlatformDialog* dialog);
// Reads the checked buttons and the box's text back into form.
void platform_setup_dialog_read(PlatformDialog* dialog, SetupDialogForm* form);

// The search dialog's controls and their state (texts in UTF-8).
struct SearchDialogForm {
    const char* title = "";       // the window's title: no caption shows it, the window list does
    const char* searchText = "";  // the default button
    int searchCommand = 1;
    const char* closeText = "";
    int closeCommand = 2;
    const char* authorText = "";
    const char* contentText = "";
    const char* wholeWordsText = "";
    int author = 0;  // check states: 0/1
    int content = 0;
    int wholeWords = 0;  // 0 unchecked, 1 checked, 2 indeterminate
    std::vector<std::string> lines;
};

// One thing the dialog saw, in order.
struct DialogEvent {
    int command = 0;  // a button's command, or kDialogClosed, kDialogEscape, kDialogRowActivated, kDialogChanged
    int row = -1;     // kDialogRowActivated: the line
};

// Shows the search dialog without blocking, transient for owner, the edit box focused;
// null when dialogs are not available. Enter in the edit box presses the default button, Down
// moves into the list, and Enter or a double click on a line reports kDialogRowActivated.
PlatformDialog* platform_search_dialog_open(PlatformWindow* owner, const SearchDialogForm& form);
// Handles GTK's waiting events without blocking (a bounded number of them).
void platform_dialog_pump();
// Takes the next event the dialog saw; 0 when none is waiting.
int platform_dialog_next_event(PlatformDialog* dialog, DialogEvent* event);
// The three check states; setting them does not count as a click.
void platform_search_dialog_options(PlatformDialog* dialog, int* author, int* content, int* wholeWords);
void platform_search_dialog_set_options(PlatformDialog* dialog, int author, int content, int wholeWords);
// The edit box's text (UTF-8).
std::string platform_search_dialog_text(PlatformDialog* dialog);
// Replaces the list's lines (UTF-8).
void platform_search_dialog_set_lines(PlatformDialog* dialog, const std::vector<std::string>& lines);
// The selected line, or -1.
int platform_search_dialog_selected(PlatformDialog* dialog);
// Raises the dialog and gives it the keyboard focus.
void platform_dialog_present(PlatformDialog* dialog);

// A blocking message box with an OK button and no owner, shown by GTK when it already runs
// (the setup dialog's); 0, showing nothing, when it does not.
int platform_dialog_message_box(const char* text, const char* caption, int error);

// Destroys a dialog and drains GTK's pending events so that it leaves the screen; null is accepted.
void platform_dialog_destroy(PlatformDialog* dialog);

// Tests: called once the setup dialog is on screen and waiting, with the dialog.
using DialogShownHook = void (*)(PlatformDialog* dialog);
void platform_dialog_set_shown_hook(DialogShownHook hook);
// Tests: every text the dialog shows (frames, labels, buttons), one per line, in widget order.
std::string platform_dialog_texts(PlatformDialog* dialog);
// Tests: emits "clicked" on the button whose label is text; 1 when there is one.
int platform_dialog_click(PlatformDialog* dialog, const char* text);
