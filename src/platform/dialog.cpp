// dialog.cpp -- the dialogs and the desktop's opener through the dialog module, which is opened
// on first use: GTK and GIO with the libraries under them cost a run that never shows a dialog
// a large part of its start-up. The module is looked for only in places fixed when the reader
// was built, relative to the program itself.
#include "platform/dialog.h"

#include <dlfcn.h>
#include <unistd.h>

#include "base/log.h"
#include "base/stop_request.h"
#include "platform/dialog_internal.h"
#include "platform/system.h"
#include "platform/window.h"
#include "platform/window_internal.h"

// The module's folder relative to the program's as installed; the build tree keeps it beside
// the program.
#ifndef WIRLO_DIALOG_MODULE_DIR
#define WIRLO_DIALOG_MODULE_DIR "../lib/wirlo"
#endif

namespace {

// The file name that every searched folder is combined with.
constexpr const char* kModuleName = "wirlo-dialogs.so";

// The states of a step that is tried at most once per run. Failed is set before the attempt, so a
// failure is never retried.
enum class Step { Untried, Done, Failed };

// Process-wide loader state that every function below shares.
struct LoaderState {
    // Whether the module has been looked for and opened.
    Step load = Step::Untried;
    // Whether GTK was started inside the module.
    Step gtk = Step::Untried;
    // The module's table. It stays null unless the module was opened and accepted.
    const DialogModule* module = nullptr;
    // A hook set before the module is open, kept here so that it can be handed over once the
    // module loads.
    DialogShownHook shownHook = nullptr;
    // When not empty, this is the only folder searched, instead of the installed paths.
    std::string testFolder;
};

LoaderState state;

int host_stop_requested()
{
    return stop_requested();
}

// The callback table handed to the module's entry point. It is a static object, so it outlives the
// module, which is never unloaded.
const DialogModuleHost kHost = {host_stop_requested};

// A module of another build would call through a table of another shape.
const DialogModule* open_module(const std::string& path)
{
    // RTLD_NOW resolves every symbol at once, so a module with unresolvable symbols is refused
    // here rather than failing halfway through a dialog.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        log_write("[%s] the dialog module could not be opened: %s\n", log_time_stamp(), dlerror());
        return nullptr;
    }
    // The module stays loaded for the run: GTK cannot be unloaded once started.
    auto entry = reinterpret_cast<decltype(&wirlo_dialog_module)>(dlsym(handle, WIRLO_DIALOG_MODULE_ENTRY));
    // A missing entry symbol is treated like a table that does not match.
    const DialogModule* module = entry ? entry(&kHost) : nullptr;
    // Both the version and the table size must match. A table that grew or shrank without a
    // version bump is refused by the size check.
    if (!module || module->version != kDialogModuleVersion || module->size != static_cast<int>(sizeof(DialogModule))) {
        log_write("[%s] the dialog module %s belongs to another build\n", log_time_stamp(), path.c_str());
        return nullptr;
    }
    return module;
}

// The module once GTK runs, else null.
const DialogModule* running()
{
    // Calls that take no dialog (pump, message box) go through this, so they do nothing until GTK
    // has started.
    return state.gtk == Step::Done ? state.module : nullptr;
}

}  // namespace

std::vector<std::string> platform_dialog_module_paths(const std::string& programFolder)
{
    // With the default folder and a program in /opt/x/bin, this gives
    // /opt/x/bin/../lib/wirlo/wirlo-dialogs.so, then /opt/x/bin/wirlo-dialogs.so. The macro is
    // pasted in as adjacent string literals.
    return {programFolder + "/" WIRLO_DIALOG_MODULE_DIR "/" + kModuleName, programFolder + "/" + kModuleName};
}

const DialogModule* dialog_module_load()
{
    // Later calls return the cached result: the module once it loaded, null after any failure.
    if (state.load != Step::Untried) return state.module;
    state.load = Step::Failed;
    // A test folder replaces both installed paths with a single candidate.
    std::vector<std::string> paths = state.testFolder.empty()
                                         ? platform_dialog_module_paths(platform_program_folder())
                                         : std::vector<std::string>{state.testFolder + "/" + kModuleName};
    std::string found;
    for (const std::string& path : paths)
        if (found.empty() && access(path.c_str(), F_OK) == 0) found = path;
    if (found.empty()) {
        log_write("[%s] the dialog module %s is not installed: no dialogs\n", log_time_stamp(), kModuleName);
        return nullptr;
    }
    // A file that exists but cannot be opened or is refused leaves load at Failed and module null.
    state.module = open_module(found);
    if (!state.module) return nullptr;
    state.load = Step::Done;
    // Forwards a hook that was set before the module existed. Hooks set later are forwarded by
    // platform_dialog_set_shown_hook.
    state.module->setShownHook(state.shownHook);
    return state.module;
}

void platform_dialogs_use_module_folder(const char* folder)
{
    // This only takes effect before the first dialog_module_load, since that result is cached.
    // Null clears the test folder.
    state.testFolder = folder ? folder : "";
}

int platform_dialogs_available()
{
    if (state.gtk == Step::Untried) {
        // Marked as failed first, so that GTK's start is attempted at most once whatever it
        // returns.
        state.gtk = Step::Failed;
        // A headless run never loads the module at all, so GTK's libraries stay out of memory.
        const DialogModule* module = platform_headless() ? nullptr : dialog_module_load();
        if (module && module->start()) state.gtk = Step::Done;
    }
    return state.gtk == Step::Done;
}

PlatformDialog* platform_setup_dialog_open(const SetupDialogForm& form)
{
    // state.module is safe to use here, because availability implies that the module loaded.
    return platform_dialogs_available() ? state.module->setupOpen(form) : nullptr;
}

int platform_setup_dialog_wait(PlatformDialog* dialog)
{
    // A null dialog, such as one from a failed open, reads as closed without touching the module.
    return dialog ? state.module->setupWait(dialog) : kDialogClosed;
}

void platform_setup_dialog_read(PlatformDialog* dialog, SetupDialogForm* form)
{
    if (dialog) state.module->setupRead(dialog, form);
}

PlatformDialog* platform_search_dialog_open(PlatformWindow* owner, const SearchDialogForm& form)
{
    return platform_dialogs_available() ? state.module->searchOpen(platform_x11_window(owner), form) : nullptr;
}

void platform_dialog_pump()
{
    // Does nothing before GTK runs, so callers may pump every frame unconditionally.
    if (const DialogModule* module = running()) module->pump();
}

int platform_dialog_next_event(PlatformDialog* dialog, DialogEvent* event)
{
    return dialog ? state.module->nextEvent(dialog, event) : 0;
}

void platform_search_dialog_options(PlatformDialog* dialog, int* author, int* content, int* wholeWords)
{
    if (dialog) state.module->searchOptions(dialog, author, content, wholeWords);
}

void platform_search_dialog_set_options(PlatformDialog* dialog, int author, int content, int wholeWords)
{
    if (dialog) state.module->searchSetOptions(dialog, author, content, wholeWords);
}

std::string platform_search_dialog_text(PlatformDialog* dialog)
{
    return dialog ? state.module->searchText(dialog) : std::string();
}

void platform_search_dialog_set_lines(PlatformDialog* dialog, const std::vector<std::string>& lines)
{
    if (dialog) state.module->searchSetLines(dialog, lines);
}

int platform_search_dialog_selected(PlatformDialog* dialog)
{
    return dialog ? state.module->searchSelected(dialog) : -1;
}

void platform_dialog_present(PlatformDialog* dialog)
{
    if (dialog) state.module->present(dialog);
}

int platform_dialog_message_box(const char* text, const char* caption, int error)
{
    // Shows nothing and returns 0 unless GTK was already started, for example by the setup dialog.
    // This call never loads the module or starts GTK itself.
    const DialogModule* module = running();
    return module ? module->messageBox(text, caption, error) : 0;
}

void platform_dialog_destroy(PlatformDialog* dialog)
{
    if (dialog) state.module->destroy(dialog);
}

void platform_dialog_set_shown_hook(DialogShownHook hook)
{
    state.shownHook = hook;
    // Forwarded at once when the module is open. Otherwise dialog_module_load hands it over after
    // opening.
    if (state.module) state.module->setShownHook(hook);
}

std::string platform_dialog_texts(PlatformDialog* dialog)
{
    return dialog ? state.module->texts(dialog) : std::string();
}

int platform_dialog_click(PlatformDialog* dialog, const char* text)
{
    return dialog ? state.module->click(dialog, text) : 0;
}
