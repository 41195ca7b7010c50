// archive_reload.h -- the reader reloads its archive by itself when a new one replaces it
#pragma once

struct Reader;

// Starts watching the run's archive for a new one put in its place (pack renames its archive
// into place). A folder that cannot be watched is logged and the run goes on without.
void archive_reload_start(Reader& reader);
// Once a turn, never waiting: a replaced archive is reloaded as F5 reloads it, once no page
// turn, scroll or cover is running, so that the page shown stays at its position. True when it
// reloaded.
bool archive_reload_turn(Reader& reader);
// Stops watching; safe when nothing is watched.
void archive_reload_stop(Reader& reader);
