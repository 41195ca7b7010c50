// terminal_text.h -- names and texts of an archive made safe to print on a terminal
#pragma once

#include <string>

// text with every character a terminal could take for a command shown as \xHH, each of its
// bytes: the C0 controls (tab and line feed included), DEL, the C1 controls of UTF-8 (U+0080 to
// U+009F) and its bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069). Every other byte stays as it is, Windows-1250 letters included (a UTF-8 terminal
// takes no single byte above 0x7F for a control). Only what is printed is escaped, never what
// is written to a file.
std::string terminal_text(const std::string& text);
