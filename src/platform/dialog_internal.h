// dialog_internal.h -- the table of the dialog module (wirlo-dialogs.so), which alone links GTK
// and GIO: the reader opens it the first time a dialog is asked for or an address is handed
// to the desktop, so that a run without either never loads those libraries.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog.h"

// What the module calls back into the reader for; it links nothing of the reader itself.
struct DialogModuleHost {
    int (*stopRequested)();  // SIGTERM or SIGINT arrived
};

// Raised whenever the table changes, so that a module of another build is refused.
constexpr int kDialogModuleVersion = 1;

struct DialogModule {
    int version;
    int size;  // sizeof(DialogModule) as the module was built
    // Starts GTK (C locale kept, X11 back end); 1 when it runs. Called once.
    int (*start)();
    PlatformDialog* (*setupOpen)(const SetupDialogForm& form);
    int (*setupWait)(PlatformDialog* dialog);
    void (*setupRead)(PlatformDialog* dialog, SetupDialogForm* form);
    // owner: the reader's X11 window, or 0.
    PlatformDialog* (*searchOpen)(unsigned long owner, const SearchDialogForm& form);
    void (*pump)();
    int (*nextEvent)(PlatformDialog* dialog, DialogEvent* event);
    void (*searchOptions)(PlatformDialog* dialog, int* author, int* content, int* wholeWords);
    void (*searchSetOptions)(PlatformDialog* dialog, int author, int content, int wholeWords);
    std::string (*searchText)(PlatformDialog* dialog);
    void (*searchSetLines)(PlatformDialog* dialog, const std::vector<std::string>& lines);
    int (*searchSelected)(PlatformDialog* dialog);
    void (*present)(PlatformDialog* dialog);
    int (*messageBox)(const char* text, const char* caption, int error);
    void (*destroy)(PlatformDialog* dialog);
    void (*setShownHook)(DialogShownHook hook);
    std::string (*texts)(PlatformDialog* dialog);
    int (*click)(PlatformDialog* dialog, const char* text);
    // Hands an address to the desktop's default handler for its scheme (GIO); needs no start.
    int (*launchUri)(const char* uri);
};

// The module's one exported symbol.
#define WIRLO_DIALOG_MODULE_ENTRY "wirlo_dialog_module"
extern "C" const DialogModule* wirlo_dialog_module(const DialogModuleHost* host);

// The reader's side: the module, opened on the first call; null when it is missing or refused
// (logged once). Opening it does not start GTK.
const DialogModule* dialog_module_load();
