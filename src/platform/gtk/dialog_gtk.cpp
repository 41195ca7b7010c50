// dialog_gtk.cpp -- the setup and search dialogs over GTK 3, pumped from the reader's idle turn,
// and GIO's launch of the desktop's opener: the dialog module, wirlo-dialogs.so
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <cstring>
#include <deque>
#include <string>

#include "platform/dialog_internal.h"

struct PlatformDialog {
    GtkWidget* window = nullptr;
    std::deque<DialogEvent> events;
    // Setup: one hidden extra radio per group, checked when none of the shown ones is.
    GtkWidget* radios[kDialogMaxGroups][kDialogMaxButtons] = {};
    GtkWidget* noneRadio[kDialogMaxGroups] = {};
    int groupCount = 0;
    GtkWidget* sleepEntry = nullptr;
    // Search.
    GtkWidget* entry = nullptr;
    GtkWidget* list = nullptr;
    GtkListStore* store = nullptr;
    GtkWidget* author = nullptr;
    GtkWidget* content = nullptr;
    GtkWidget* noOption = nullptr;  // hidden: neither "by Author" nor "by Content"
    GtkWidget* wholeWords = nullptr;
    int wholeState = 0;
    int updating = 0;  // the program sets states: no click to report or cycle
};

namespace {

bool gtkRunning = false;
DialogShownHook shownHook = nullptr;
const DialogModuleHost* host = nullptr;

void search_set_options(PlatformDialog* dialog, int author, int content, int wholeWords);
void search_set_lines(PlatformDialog* dialog, const std::vector<std::string>& lines);

void push(PlatformDialog* d, int command, int row = -1)
{
    DialogEvent e;
    e.command = command;
    e.row = row;
    d->events.push_back(e);
}

void on_button_clicked(GtkButton* button, gpointer data)
{
    push(static_cast<PlatformDialog*>(data), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "command")));
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    push(static_cast<PlatformDialog*>(data), kDialogClosed);
    return TRUE;  // the dialog's owner decides what closing means
}

// Digits only, like an ES_NUMBER edit box.
void on_digits_insert(GtkEditable* editable, const gchar* text, gint length, gint*, gpointer)
{
    if (length < 0) length = static_cast<gint>(std::strlen(text));
    for (gint i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9') {
            g_signal_stop_emission_by_name(editable, "insert-text");
            return;
        }
}

GtkWidget* framed(GtkWidget* column, const char* title)
{
    GtkWidget* frame = gtk_frame_new(title);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_set_border_width(GTK_CONTAINER(box), 4);
    gtk_container_add(GTK_CONTAINER(frame), box);
    gtk_box_pack_start(GTK_BOX(column), frame, FALSE, FALSE, 0);
    return box;
}

GtkWidget* command_button(PlatformDialog* d, const DialogButton& b)
{
    GtkWidget* button = gtk_button_new_with_label(b.text);
    g_object_set_data(G_OBJECT(button), "command", GINT_TO_POINTER(b.command));
    g_signal_connect(button, "clicked", G_CALLBACK(on_button_clicked), d);
    if (b.isDefault) gtk_widget_set_can_default(button, TRUE);
    return button;
}

gboolean run_shown_hook(gpointer data)
{
    auto* d = static_cast<PlatformDialog*>(data);
    if (shownHook) shownHook(d);
    return G_SOURCE_REMOVE;
}

// The X server has mapped the window: a test may look at it once the wait runs.
gboolean on_setup_mapped(GtkWidget*, GdkEvent*, gpointer data)
{
    if (shownHook) g_idle_add(run_shown_hook, data);
    return FALSE;
}

// Drains what GTK still has to do (a destroyed window's unmapping among it), boundedly.
void drain()
{
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {}
}

void on_search_changed(GtkWidget*, gpointer data)
{
    auto* d = static_cast<PlatformDialog*>(data);
    if (!d->updating) push(d, kDialogChanged);
}

void apply_whole_words(PlatformDialog* d, int state)
{
    d->updating = 1;
    d->wholeState = state;
    gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(d->wholeWords), state == 2);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d->wholeWords), state == 1);
    d->updating = 0;
}

// GTK flips only `active`; a three-state box goes unchecked -> checked -> indeterminate -> unchecked.
void on_whole_words_toggled(GtkToggleButton*, gpointer data)
{
    auto* d = static_cast<PlatformDialog*>(data);
    if (d->updating) return;
    apply_whole_words(d, (d->wholeState + 1) % 3);
    push(d, kDialogChanged);
}

// Focus can only be given to a mapped window; without a window manager nobody else gives it.
gboolean on_search_mapped(GtkWidget* window, GdkEvent*, gpointer)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(window);
    if (gdkWindow && GDK_IS_X11_WINDOW(gdkWindow)) gdk_window_focus(gdkWindow, gdk_x11_get_server_time(gdkWindow));
    return FALSE;
}

gboolean on_search_motion(GtkWidget*, GdkEvent*, gpointer data)
{
    push(static_cast<PlatformDialog*>(data), kDialogChanged);
    return FALSE;
}

gboolean on_search_key(GtkWidget*, GdkEventKey* key, gpointer data)
{
    if (key->keyval != GDK_KEY_Escape) return FALSE;
    push(static_cast<PlatformDialog*>(data), kDialogEscape);
    return TRUE;
}

// Down in the edit box goes on into the result list, on its selected line or its first: from
// there Up and Down choose a line and Enter opens it (the list's row-activated).
gboolean on_entry_key(GtkWidget*, GdkEventKey* key, gpointer data)
{
    if (key->keyval != GDK_KEY_Down && key->keyval != GDK_KEY_KP_Down) return FALSE;
    auto* d = static_cast<PlatformDialog*>(data);
    GtkTreeIter row, selected;
    if (!gtk_tree_model_get_iter_first(GTK_TREE_MODEL(d->store), &row)) return FALSE;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(d->list));
    if (gtk_tree_selection_get_selected(selection, nullptr, &selected)) row = selected;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(d->store), &row);
    gtk_widget_grab_focus(d->list);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(d->list), path, nullptr, FALSE);
    gtk_tree_path_free(path);
    return TRUE;
}

void on_row_activated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer data)
{
    const gint* indices = gtk_tree_path_get_indices(path);
    push(static_cast<PlatformDialog*>(data), kDialogRowActivated, indices ? indices[0] : -1);
}

// The reader's X11 window, so that the search stays above the pages it searches.
void make_transient(GtkWidget* window, unsigned long owner)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!owner || !display || !GDK_IS_X11_DISPLAY(display)) return;
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, owner);
    if (!foreign) return;
    gtk_widget_realize(window);
    gdk_window_set_transient_for(gtk_widget_get_window(window), foreign);
    g_object_unref(foreign);
}

void collect_texts(GtkWidget* widget, std::string* out)
{
    if (GTK_IS_FRAME(widget)) {
        const char* label = gtk_frame_get_label(GTK_FRAME(widget));
        if (label) *out += std::string(label) + "\n";
    } else if (GTK_IS_BUTTON(widget) && !GTK_IS_CONTAINER(gtk_bin_get_child(GTK_BIN(widget)))) {
        const char* label = gtk_button_get_label(GTK_BUTTON(widget));
        if (label && gtk_widget_get_visible(widget)) *out += std::string(label) + "\n";
        return;
    } else if (GTK_IS_LABEL(widget)) {
        if (!GTK_IS_FRAME(gtk_widget_get_parent(widget)))
            *out += std::string(gtk_label_get_text(GTK_LABEL(widget))) + "\n";
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c; c = c->next) collect_texts(static_cast<GtkWidget*>(c->data), out);
        g_list_free(children);
    }
}

GtkWidget* find_button(GtkWidget* widget, const char* text)
{
    if (GTK_IS_BUTTON(widget)) {
        const char* label = gtk_button_get_label(GTK_BUTTON(widget));
        if (label && std::strcmp(label, text) == 0) return widget;
    }
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && !found; c = c->next) found = find_button(static_cast<GtkWidget*>(c->data), text);
    g_list_free(children);
    return found;
}

// The program's file name, which SDL takes for its window's X class: the dialogs take the
// same, so that the desktop sees one program (the desktop entry's StartupWMClass).
std::string program_file_name()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "wirlo";
    path[n] = '\0';
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int start()
{
    // The reader formats and parses numbers in the C locale; GTK would switch it.
    gtk_disable_setlocale();
    gdk_set_allowed_backends("x11");
    // The dialogs belong to the reader's window on the desktop: the same program name and class
    // (the desktop entry's StartupWMClass), not GTK's guess from an empty command line.
    const std::string name = program_file_name();
    g_set_prgname(name.c_str());
    g_set_application_name("Wirlo");
    gtkRunning = gtk_init_check(nullptr, nullptr);
    // After the start, which sets the class from the name, capitalised; SDL's is the name as is.
    if (gtkRunning) gdk_set_program_class(name.c_str());
    return gtkRunning ? 1 : 0;
}

// A new top-level dialog window of d, fixed in size, centred, its close reported to d.
GtkWindow* new_dialog_window(PlatformDialog* d, const char* title, int border)
{
    d->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(d->window);
    gtk_window_set_title(window, title);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_container_set_border_width(GTK_CONTAINER(d->window), border);
    g_signal_connect(d->window, "delete-event", G_CALLBACK(on_delete), d);
    return window;
}

PlatformDialog* setup_open(const SetupDialogForm& form)
{
    if (!gtkRunning) return nullptr;
    auto* d = new PlatformDialog;
    GtkWindow* window = new_dialog_window(d, form.caption, 6);
    gtk_window_set_modal(window, TRUE);
    g_signal_connect(d->window, "map-event", G_CALLBACK(on_setup_mapped), d);

    GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    GtkWidget* columnsBox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* columns[3];
    for (GtkWidget*& c : columns) {
        c = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
        gtk_box_pack_start(GTK_BOX(columnsBox), c, TRUE, TRUE, 0);
    }
    gtk_box_pack_start(GTK_BOX(outer), columnsBox, FALSE, FALSE, 0);

    GtkWidget* firstRadio = nullptr;
    d->groupCount = form.groupCount;
    for (int g = 0; g < form.groupCount && g < kDialogMaxGroups; ++g) {
        const DialogRadioGroup& group = form.groups[g];
        GtkWidget* box = framed(columns[group.column < 0 || group.column > 2 ? 0 : group.column], group.title);
        d->noneRadio[g] = gtk_radio_button_new(nullptr);
        g_object_ref_sink(d->noneRadio[g]);
        for (int b = 0; b < group.buttonCount && b < kDialogMaxButtons; ++b) {
            d->radios[g][b] =
                gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(d->noneRadio[g]), group.buttons[b]);
            gtk_box_pack_start(GTK_BOX(box), d->radios[g][b], FALSE, FALSE, 0);
            if (!firstRadio) firstRadio = d->radios[g][b];
        }
        GtkWidget* checked =
            group.checked >= 0 && group.checked < group.buttonCount ? d->radios[g][group.checked] : d->noneRadio[g];
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checked), TRUE);
        if (g == form.sleepGroup) {
            GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
            d->sleepEntry = gtk_entry_new();
            gtk_entry_set_width_chars(GTK_ENTRY(d->sleepEntry), 6);
            gtk_entry_set_text(GTK_ENTRY(d->sleepEntry), form.sleepText.c_str());
            g_signal_connect(d->sleepEntry, "insert-text", G_CALLBACK(on_digits_insert), nullptr);
            gtk_box_pack_start(GTK_BOX(row), d->sleepEntry, FALSE, FALSE, 0);
            gtk_box_pack_start(GTK_BOX(row), gtk_label_new(form.sleepLabel), FALSE, FALSE, 0);
            gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 4);
        }
    }

    GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* defaultButton = nullptr;
    for (int i = 0; i < form.buttonCount && i < kDialogMaxButtons; ++i) {
        const DialogButton& b = form.buttons[i];
        GtkWidget* button = command_button(d, b);
        if (b.isDefault) defaultButton = button;
        if (b.place == 2) gtk_box_pack_end(GTK_BOX(columns[2]), button, FALSE, FALSE, 0);
        else if (b.place == 1) gtk_box_pack_end(GTK_BOX(bottom), button, FALSE, FALSE, 0);
        else gtk_box_pack_start(GTK_BOX(bottom), button, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(outer), bottom, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(d->window), outer);
    if (defaultButton) gtk_window_set_default(window, defaultButton);
    gtk_widget_show_all(d->window);
    if (firstRadio) gtk_widget_grab_focus(firstRadio);
    return d;
}

int setup_wait(PlatformDialog* dialog)
{
    if (!dialog) return kDialogClosed;
    for (;;) {
        while (!dialog->events.empty()) {
            DialogEvent e = dialog->events.front();
            dialog->events.pop_front();
            if (e.command != kDialogChanged && e.command != kDialogEscape && e.command != kDialogRowActivated)
                return e.command;
        }
        // SIGTERM or SIGINT while the reader chooses: the dialog ends as if closed, and start-up
        // leaves in order. The wait is bounded so a signal is seen even with no X event.
        if (host->stopRequested()) return kDialogClosed;
        g_main_context_iteration(nullptr, FALSE);
        if (dialog->events.empty()) g_usleep(10 * 1000);
    }
}

void setup_read(PlatformDialog* dialog, SetupDialogForm* form)
{
    if (!dialog || !form) return;
    for (int g = 0; g < form->groupCount && g < dialog->groupCount; ++g) {
        form->groups[g].checked = -1;
        for (int b = 0; b < form->groups[g].buttonCount && b < kDialogMaxButtons; ++b)
            if (dialog->radios[g][b] && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog->radios[g][b])))
                form->groups[g].checked = b;
    }
    if (dialog->sleepEntry) form->sleepText = gtk_entry_get_text(GTK_ENTRY(dialog->sleepEntry));
}

PlatformDialog* search_open(unsigned long owner, const SearchDialogForm& form)
{
    if (!gtkRunning) return nullptr;
    auto* d = new PlatformDialog;
    // A pop-up without a caption, centred on the screen; the title is for the window list
    // and the task switcher, which would otherwise show the program's name.
    GtkWindow* window = new_dialog_window(d, form.title, 4);
    gtk_window_set_decorated(window, FALSE);
    gtk_widget_add_events(d->window, GDK_POINTER_MOTION_MASK);
    g_signal_connect(d->window, "key-press-event", G_CALLBACK(on_search_key), d);
    g_signal_connect(d->window, "motion-notify-event", G_CALLBACK(on_search_motion), d);
    g_signal_connect(d->window, "map-event", G_CALLBACK(on_search_mapped), d);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 6);

    d->entry = gtk_entry_new();
    gtk_entry_set_activates_default(GTK_ENTRY(d->entry), TRUE);
    g_signal_connect(d->entry, "key-press-event", G_CALLBACK(on_entry_key), d);
    gtk_widget_set_hexpand(d->entry, TRUE);
    gtk_grid_attach(GTK_GRID(grid), d->entry, 0, 0, 1, 1);

    d->store = gtk_list_store_new(1, G_TYPE_STRING);
    d->list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(d->store));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(d->list), FALSE);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(d->list), -1, "", gtk_cell_renderer_text_new(), "text", 0,
                                                nullptr);
    g_signal_connect(d->list, "row-activated", G_CALLBACK(on_row_activated), d);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
    gtk_widget_set_size_request(scroll, 220, 180);
    gtk_container_add(GTK_CONTAINER(scroll), d->list);
    gtk_grid_attach(GTK_GRID(grid), scroll, 0, 1, 1, 1);

    GtkWidget* side = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    DialogButton search;
    search.text = form.searchText;
    search.command = form.searchCommand;
    search.isDefault = 1;
    GtkWidget* searchButton = command_button(d, search);
    gtk_box_pack_start(GTK_BOX(side), searchButton, FALSE, FALSE, 0);
    d->noOption = gtk_radio_button_new(nullptr);
    g_object_ref_sink(d->noOption);
    d->author = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(d->noOption), form.authorText);
    d->content = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(d->noOption), form.contentText);
    gtk_box_pack_start(GTK_BOX(side), d->author, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(side), d->content, FALSE, FALSE, 0);
    d->wholeWords = gtk_check_button_new_with_label(form.wholeWordsText);
    DialogButton close;
    close.text = form.closeText;
    close.command = form.closeCommand;
    GtkWidget* closeButton = command_button(d, close);
    gtk_box_pack_end(GTK_BOX(side), closeButton, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(side), d->wholeWords, FALSE, FALSE, 0);
    gtk_grid_attach(GTK_GRID(grid), side, 1, 0, 1, 2);
    gtk_container_add(GTK_CONTAINER(d->window), grid);

    search_set_options(d, form.author, form.content, form.wholeWords);
    g_signal_connect(d->author, "toggled", G_CALLBACK(on_search_changed), d);
    g_signal_connect(d->content, "toggled", G_CALLBACK(on_search_changed), d);
    g_signal_connect(d->wholeWords, "toggled", G_CALLBACK(on_whole_words_toggled), d);
    search_set_lines(d, form.lines);

    gtk_window_set_default(window, searchButton);
    make_transient(d->window, owner);
    gtk_widget_show_all(d->window);
    gtk_widget_grab_focus(d->entry);
    gtk_window_present(window);
    return d;
}

void pump()
{
    if (!gtkRunning) return;
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {}
}

int next_event(PlatformDialog* dialog, DialogEvent* event)
{
    if (!dialog || dialog->events.empty()) return 0;
    *event = dialog->events.front();
    dialog->events.pop_front();
    return 1;
}

void search_options(PlatformDialog* dialog, int* author, int* content, int* wholeWords)
{
    if (!dialog || !dialog->author) return;
    *author = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog->author)) ? 1 : 0;
    *content = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog->content)) ? 1 : 0;
    *wholeWords = dialog->wholeState;
}

void search_set_options(PlatformDialog* dialog, int author, int content, int wholeWords)
{
    if (!dialog || !dialog->author) return;
    dialog->updating = 1;
    // A radio group always has one member checked: the hidden one stands for neither. Both
    // cannot be shown checked; "by Content" then wins.
    GtkWidget* checked = content == 1 ? dialog->content : author == 1 ? dialog->author : dialog->noOption;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checked), TRUE);
    dialog->updating = 0;
    apply_whole_words(dialog, wholeWords == 1 || wholeWords == 2 ? wholeWords : 0);
}

std::string search_text(PlatformDialog* dialog)
{
    if (!dialog || !dialog->entry) return "";
    return gtk_entry_get_text(GTK_ENTRY(dialog->entry));
}

void search_set_lines(PlatformDialog* dialog, const std::vector<std::string>& lines)
{
    if (!dialog || !dialog->store) return;
    gtk_list_store_clear(dialog->store);
    for (const std::string& line : lines) {
        GtkTreeIter row;
        gtk_list_store_append(dialog->store, &row);
        gtk_list_store_set(dialog->store, &row, 0, line.c_str(), -1);
    }
}

int search_selected(PlatformDialog* dialog)
{
    if (!dialog || !dialog->list) return -1;
    GtkTreeModel* model = nullptr;
    GtkTreeIter row;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(dialog->list));
    if (!gtk_tree_selection_get_selected(selection, &model, &row)) return -1;
    GtkTreePath* path = gtk_tree_model_get_path(model, &row);
    const gint* indices = gtk_tree_path_get_indices(path);
    int index = indices ? indices[0] : -1;
    gtk_tree_path_free(path);
    return index;
}

void present(PlatformDialog* dialog)
{
    if (dialog && dialog->window) gtk_window_present(GTK_WINDOW(dialog->window));
}

void destroy(PlatformDialog* dialog)
{
    if (!dialog) return;
    gtk_widget_destroy(dialog->window);
    for (GtkWidget* none : dialog->noneRadio)
        if (none) g_object_unref(none);
    if (dialog->noOption) g_object_unref(dialog->noOption);
    if (dialog->store) g_object_unref(dialog->store);
    delete dialog;
    drain();
}

// SIGTERM or SIGINT while a box shows: the box is answered as its OK would be. Looked at
// every 20 ms, as the signal itself only sets the request.
gboolean answer_box_on_stop(gpointer box)
{
    if (!host->stopRequested()) return G_SOURCE_CONTINUE;
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
}

int message_box(const char* text, const char* caption, int error)
{
    if (!gtkRunning) return 0;
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                            GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    guint watch = g_timeout_add(20, answer_box_on_stop, box);
    gtk_dialog_run(GTK_DIALOG(box));
    // Taken off unless it answered the box, which removed it.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, watch)) g_source_destroy(source);
    gtk_widget_destroy(box);
    drain();
    return 1;
}

void set_shown_hook(DialogShownHook hook)
{
    shownHook = hook;
}

std::string texts(PlatformDialog* dialog)
{
    std::string out;
    if (dialog && dialog->window) collect_texts(dialog->window, &out);
    return out;
}

int click(PlatformDialog* dialog, const char* text)
{
    GtkWidget* button = dialog && dialog->window && text ? find_button(dialog->window, text) : nullptr;
    if (!button) return 0;
    gtk_button_clicked(GTK_BUTTON(button));
    return 1;
}

// GIO starts the handler registered for the scheme directly; no shell ever sees the address.
int launch_uri(const char* uri)
{
    GError* error = nullptr;
    gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    if (error) g_error_free(error);
    return launched ? 1 : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const DialogModule* wirlo_dialog_module(
    const DialogModuleHost* moduleHost)
{
    static const DialogModule table = {
        kDialogModuleVersion,
        sizeof(DialogModule),
        start,
        setup_open,
        setup_wait,
        setup_read,
        search_open,
        pump,
        next_event,
        search_options,
        search_set_options,
        search_text,
        search_set_lines,
        search_selected,
        present,
        message_box,
        destroy,
        set_shown_hook,
        texts,
        click,
        launch_uri,
    };
    host = moduleHost;
    return &table;
}
