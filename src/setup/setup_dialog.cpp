// setup_dialog.cpp -- the setup dialog's rules; the widgets are the platform's
#include "setup/setup_dialog.h"

#include "base/log.h"
#include "base/text.h"
#include "documents/export.h"
#include "platform/window.h"
#include "settings/settings.h"

namespace {

// One radio group. field points into Settings, so building the form and applying it read the same
// table.
struct GroupSpec {
    const char* title;
    int column;
    int Settings::*field;
    int count;
    const char* buttons[4];  // button i stands for the value i
};

// The index of a group here is its index in form.groups; setup_apply_form relies on the two orders
// matching.
const GroupSpec kGroups[kSetupGroupCount] = {
    {" Panel: ", 0, &Settings::panel, 2, {"1", "2"}},
    {"Cursor", 0, &Settings::cursor, 2, {"Hardware", "Software"}},
    {"Default Formating", 0, &Settings::format, 2, {"1 column", "2 columns"}},
    {"Screen Mode", 1, &Settings::mode, 4, {"Windowed", "8 bpp", "16 bpp", "32 bpp"}},
    {"sound quality", 1, &Settings::music, 4, {"Silence", "Medium", "Good", "Very Good"}},
    {"Effect", 2, &Settings::pagefx, 2, {"None", "Crunch"}},
    {"Covers", 2, &Settings::covers, 2, {"No", "Yes"}},
    {"History", 2, &Settings::history, 2, {"No", "Yes"}},
};

}  // namespace

SetupDialogForm setup_form(const Settings& values)
{
    SetupDialogForm form;
    form.caption = "Wirlo #5 - Setup";
    form.groupCount = kSetupGroupCount;
    for (int g = 0; g < kSetupGroupCount; ++g) {
        const GroupSpec& spec = kGroups[g];
        DialogRadioGroup& group = form.groups[g];
        group.title = spec.title;
        group.column = spec.column;
        group.buttonCount = spec.count;
        for (int b = 0; b < spec.count; ++b) group.buttons[b] = spec.buttons[b];
        // A stored value outside the buttons, such as a hand-edited music 7, leaves no button
        // checked (-1).
        int value = values.*spec.field;
        group.checked = value >= 0 && value < spec.count ? value : -1;
    }
    form.sleepGroup = kGroupCursor;
    form.sleepLabel = "Sleep Time";
    form.sleepText = std::to_string(values.sleep);
    const DialogButton buttons[] = {
        {"Save and Run", kSetupSaveAndRun, 0, 1},
        {"Run", kSetupRun, 0, 0},
        {"Exit", kSetupExit, 1, 0},
        {"Extract Articles", kSetupExtract, 2, 0},
    };
    for (const DialogButton& b : buttons) form.buttons[form.buttonCount++] = b;
    return form;
}

void setup_apply_form(const SetupDialogForm& form, Settings* values)
{
    for (int g = 0; g < kSetupGroupCount && g < form.groupCount; ++g) {
        int checked = form.groups[g].checked;
        if (checked >= 0 && checked < kGroups[g].count) values->*kGroups[g].field = checked;
    }
    // sleep is taken from the text box as text_to_int converts it, without a range check.
    values->sleep = text_to_int(form.sleepText.c_str());
}

int setup_command(int command, const SetupDialogForm& controls)
{
    switch (command) {
    case kSetupSaveAndRun:
        // Only this command applies the form. Run leaves the loaded settings in memory as they
        // are.
        setup_apply_form(controls, &settings());
        settings_save();
        return kSetupGoesOn;
    case kSetupRun:
        return kSetupGoesOn;
    case kSetupExit:
    case kDialogClosed:
        return kSetupEnds;
    case kSetupExtract: {
        // A file that could not be written is named instead of "Done!"; "Done!" says where.
        ExportReport report{};
        if (export_all_articles(&report)) {
            const std::string done = "Done!\nThe articles are in " + export_folder_path() + "/";
            platform_message_box(done.c_str(), "Wirlo engine", kMessageBoxInfo);
        } else {
            platform_message_box(report.message, "Wirlo engine", kMessageBoxError);
        }
        // Extracting keeps the dialog open, whether it succeeded or not.
        return kSetupStaysOpen;
    }
    default:
        return kSetupStaysOpen;
    }
}

int setup_dialog_show()
{
    // The nine settings, each missing one keeping its value in memory.
    settings_load(settings_store());
    SetupDialogForm form = setup_form(settings());
    PlatformDialog* dialog = platform_setup_dialog_open(form);
    // Without a display the program goes on with the stored settings instead of stopping.
    if (!dialog) {
        log_write("[%s] no display for the setup dialog, running with the stored settings\n", log_time_stamp());
        return kSetupGoesOn;
    }
    int result = kSetupStaysOpen;
    // The widgets are read back before every command, so Save and Run applies the choices shown
    // when it was pressed.
    while (result == kSetupStaysOpen) {
        int command = platform_setup_dialog_wait(dialog);
        platform_setup_dialog_read(dialog, &form);
        result = setup_command(command, form);
    }
    platform_dialog_destroy(dialog);
    return result;
}
