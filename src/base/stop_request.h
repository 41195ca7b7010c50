// stop_request.h -- SIGTERM and SIGINT turned into a request the reader answers at a safe point
#pragma once

// Catches SIGTERM and SIGINT (also when the starting process left them blocked): each only
// sets the request, so a run ended by either still closes its files and its log in order.
void stop_signals_install();
// 1 once SIGTERM or SIGINT has arrived (or stop_request_set was called).
int stop_requested();
// Sets the request as a signal would (tests).
void stop_request_set();
// Forgets the request (tests; a new start-up).
void stop_request_clear();
