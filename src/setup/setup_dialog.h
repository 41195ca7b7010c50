// setup_dialog.h -- the setup dialog of start-up: the nine settings chosen before the window exists
#pragma once

#include "platform/dialog.h"

struct Settings;

// The dialog's commands (its buttons' ids).
constexpr int kSetupSaveAndRun = 126;
constexpr int kSetupRun = 127;
constexpr int kSetupExit = 128;
constexpr int kSetupExtract = 138;

// Its radio groups, in the order of the form's groups.
enum SetupGroup {
    kGroupPanel,
    kGroupCursor,
    kGroupFormat,
    kGroupMode,
    kGroupMusic,
    kGroupPagefx,
    kGroupCovers,
    kGroupHistory,
    kSetupGroupCount
};

// What a command leaves to start-up.
constexpr int kSetupGoesOn = 1;      // run the magazine
constexpr int kSetupEnds = 0;        // end the process with status 0
constexpr int kSetupStaysOpen = -1;  // the dialog stays

// The controls for these settings: in each group the button of the setting's value checked
// (none when the value matches no button), the sleep time as decimal text.
SetupDialogForm setup_form(const Settings& values);
// "Save and Run" reads the controls: a group with a checked button gives its value, a group
// with none keeps the setting; sleep is atoi of the box ("" gives 0).
void setup_apply_form(const SetupDialogForm& form, Settings* values);
// What command does with the controls as they are: "Save and Run" applies and saves them and
// goes on; "Run" goes on with the settings read at opening; "Exit" and closing the window
// end; "Extract Articles" exports every article, shows "Done!" and stays open, as does Escape.
int setup_command(int command, const SetupDialogForm& controls);
// Start-up's setup dialog: reads the settings, shows the dialog modally and returns kSetupGoesOn or
// kSetupEnds. Without a display it writes one log line and goes on as after "Run".
int setup_dialog_show();
