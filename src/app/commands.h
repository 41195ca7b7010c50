// commands.h -- the reader's commands in one table: the keys and the panel buttons that give
// them; the documentation's key lists are checked against it
#pragma once

#include <span>

#include "platform/events.h"

struct Reader;

// When a panel button gives its command: pressed, or released while the pointer is still on it.
enum class PanelMoment { Press, Release };

struct Command {
    const char* name = "";                      // what it does, in a few words
    Key keys[3] = {};                           // the keys that give it; Key::NoKey where there is none
    const char* button = nullptr;               // the skin's panel element that gives it, or null
    PanelMoment moment = PanelMoment::Release;  // when that element gives it
    void (*run)(Reader&) = nullptr;
};

// Every command, in the order of the documentation's key list.
std::span<const Command> command_table();
// Runs the command of key; 0 when no command has that key.
int command_run_key(Reader& reader, Key key);
// Runs the command of the panel element named button (null accepted) at this moment of its
// press; 0 when it gives none then.
int command_run_button(Reader& reader, const char* button, PanelMoment moment);

// Commands the pointer also gives outside the table: the right button goes back, and "exit"
// with the covers on closes as Q does before it finishes the release in its own way.
void command_go_back(Reader& reader);
void command_quit_or_close(Reader& reader);
