// reading_fixture.h -- the reading path's modules back to start-up values, and a viewport with
// its page buffers, for tests that drive navigation and the page view without the whole reader
#pragma once

struct Display;

// The process-wide modules of the reading path as at start-up: settings, layout, visited list
// and focus (a test makes its own fresh ReaderCore for the rest); the settings are then changed
// by the test where it needs other values.
void reset_reading_state();
// The viewport the skin would declare, and the page buffers "buf01" and "buf02" of its size.
void set_up_viewport(Display* d, int x, int y, int width, int height);
