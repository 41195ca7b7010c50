// opener.h -- handing mail, web and FTP addresses to the desktop's opener (GIO)
#pragma once

// 1 when target may go to the opener: it starts with "mailto:", "http://", "https://" or
// "ftp://", holds no control character (below 0x20, or 0x7F), is at most 2048 bytes long and,
// for "mailto:", names in its query only the fields "subject", "body", "cc", "bcc" and "to" (in
// any case, judged after percent-decoding until nothing changes).
int platform_external_allowed(const char* target);
// Hands an allowed target to the desktop's default handler for its scheme, without a shell.
// 1 when handed over; 0 when refused by platform_external_allowed or the launch failed.
int platform_open_external(const char* target);

// Replaces the launch (tests): an allowed target goes to hook, whose result is returned.
// Null restores the real opener.
using ExternalOpenHook = int (*)(const char* target);
void platform_set_external_open_hook(ExternalOpenHook hook);
