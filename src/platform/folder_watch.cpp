// folder_watch.cpp -- changes of the files below a folder, through GLib's file monitor (inotify)
#include "platform/folder_watch.h"

#include <gio/gio.h>

#include <map>
#include <set>

struct FolderWatch {
    GMainContext* context = nullptr;
    GFile* root = nullptr;
    std::map<std::string, GFileMonitor*> monitors;  // by absolute path of the folder
    std::set<std::string> changed;
    int events = 0;
};

namespace {

// However busy the folder, one wait ends after this long once a change has come.
constexpr int kLongestSettleMs = 3000;

void watch_tree(FolderWatch* w, GFile* folder);

void note(FolderWatch* w, GFile* file)
{
    if (!file) return;
    char* relative = g_file_get_relative_path(w->root, file);
    if (!relative) return;
    w->changed.insert(relative);
    g_free(relative);
}

bool is_folder(GFile* file)
{
    return file && g_file_query_file_type(file, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr) == G_FILE_TYPE_DIRECTORY;
}

void on_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data)
{
    auto* w = static_cast<FolderWatch*>(data);
    if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT ||
        event == G_FILE_MONITOR_EVENT_UNMOUNTED)
        return;
    note(w, file);
    note(w, other);
    ++w->events;
    // A folder made, or moved in, is watched with everything below it.
    GFile* arrived = event == G_FILE_MONITOR_EVENT_RENAMED ? other : file;
    if ((event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_MOVED_IN ||
         event == G_FILE_MONITOR_EVENT_RENAMED) &&
        is_folder(arrived))
        watch_tree(w, arrived);
}

void watch_folder(FolderWatch* w, GFile* folder)
{
    char* path = g_file_get_path(folder);
    if (!path) return;
    std::string key = path;
    g_free(path);
    if (w->monitors.count(key)) return;
    // The monitor reports in the context that is the thread's default when it is made.
    g_main_context_push_thread_default(w->context);
    GFileMonitor* monitor = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_main_context_pop_thread_default(w->context);
    if (!monitor) return;
    // Writes are reported as they come rather than batched over the default 800 ms; the
    // quiet spell of the wait joins them.
    g_file_monitor_set_rate_limit(monitor, 50);
    g_signal_connect(monitor, "changed", G_CALLBACK(on_changed), w);
    w->monitors[key] = monitor;
}

void watch_tree(FolderWatch* w, GFile* folder)
{
    watch_folder(w, folder);
    GFileEnumerator* children =
        g_file_enumerate_children(folder, G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                                  G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    if (!children) return;
    while (GFileInfo* info = g_file_enumerator_next_file(children, nullptr, nullptr)) {
        if (g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY) {
            GFile* child = g_file_get_child(folder, g_file_info_get_name(info));
            watch_tree(w, child);
            g_object_unref(child);
        }
        g_object_unref(info);
    }
    g_object_unref(children);
}

gboolean on_timeout(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

// Runs the watch's events until a new change comes (true) or ms pass (false).
bool wait_for_event(FolderWatch* w, int ms)
{
    int before = w->events;
    bool timedOut = false;
    GSource* timer = g_timeout_source_new(static_cast<guint>(ms < 0 ? 0 : ms));
    g_source_set_callback(timer, on_timeout, &timedOut, nullptr);
    g_source_attach(timer, w->context);
    while (w->events == before && !timedOut) g_main_context_iteration(w->context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    return w->events != before;
}

}  // namespace

FolderWatch* platform_watch_start(const char* folder, std::string* error)
{
    GFile* root = g_file_new_for_path(folder ? folder : ".");
    if (!is_folder(root)) {
        g_object_unref(root);
        *error = std::string(folder ? folder : ".") + " is not a folder";
        return nullptr;
    }
    auto* w = new FolderWatch;
    w->context = g_main_context_new();
    w->root = root;
    watch_tree(w, root);
    if (w->monitors.empty()) {
        *error = std::string("cannot watch ") + folder;
        platform_watch_stop(w);
        return nullptr;
    }
    return w;
}

int platform_watch_wait(FolderWatch* w, int timeoutMs, int quietMs, std::vector<std::string>* changed)
{
    changed->clear();
    if (!w) return 0;
    w->changed.clear();
    if (!wait_for_event(w, timeoutMs)) return 0;
    gint64 end = g_get_monotonic_time() + static_cast<gint64>(kLongestSettleMs) * 1000;
    while (g_get_monotonic_time() < end && wait_for_event(w, quietMs)) {}
    changed->assign(w->changed.begin(), w->changed.end());
    return 1;
}

void platform_watch_stop(FolderWatch* w)
{
    if (!w) return;
    for (auto& [path, monitor] : w->monitors) {
        g_file_monitor_cancel(monitor);
        g_object_unref(monitor);
    }
    // Events the cancelled monitors still had queued go with the context.
    while (g_main_context_iteration(w->context, FALSE)) {}
    g_object_unref(w->root);
    g_main_context_unref(w->context);
    delete w;
}
