// covers.h -- the covers sequence: the front cover dissolving in and blending into the skin at
// start, the back cover blending in and dissolving to black at the end
#pragma once

struct Display;
struct Image;

// coversStage values. Stages 2 and 5 are passed through within the frame that reaches them.
enum CoversStage {
    kCoversOpening = 0,  // black -> front cover, then the front cover held
    kCoversToSkin = 1,   // front cover -> skin background
    kCoversPages = 3,    // the page view; on closing, skin background -> back cover, then held
    kCoversClosing = 4,  // back cover -> black
    kCoversEnded = 6,
};

struct CoversState {
    int coversRunning = 1;  // the frame driver shows the covers (with the covers setting on)
    int coversStage = kCoversOpening;
    int coversProgress = 0;  // 0..256 while blending; counted on to 768 to hold a picture
    int coversDissolve = 0;  // 1 dissolve through the plasma map, 0 crossfade
    // The pictures, owned here from start-up to shutdown. coverPicture and backdrop hold screen
    // pixels (see image_to_screen_format); plasmaMap keeps its 32-bit pixels. Any may be null
    // or without pixels when its file is missing: the blend then draws nothing for it.
    Image* coverPicture = nullptr;  // the skin's start cover, then its end cover
    Image* backdrop = nullptr;      // black at first, the skin's background from the blend on
    Image* plasmaMap = nullptr;     // "plazma.jpg", the dissolve's order
};

constexpr const char* kPlasmaMapName = "plazma.jpg";

// 1 while the covers are shown instead of the pages: running, and the covers setting on.
int covers_showing(const CoversState& covers);
// 1 while the closing sequence runs (the back cover blending in, held or dissolving).
int covers_closing(const CoversState& covers);
// One frame of the sequence into the back buffer; the quit event goes out when the closing
// sequence has ended on black. Nothing without a Display.
void covers_frame(CoversState& covers);
// Q or "exit" with the covers on: the end cover (loaded as JPEG from the Display's endCover,
// converted) replaces coverPicture and the sequence runs again from the page view's stage.
// 0 (nothing done) while the sequence runs or without a Display, else 1.
int covers_start_closing(CoversState& covers);
// Frees the three pictures (shutdown).
void covers_free_pictures(CoversState& covers);
// The clock figure that chooses the crossfade or the dissolve (the Display's cpuMHz unless set;
// 0 clears). A process-wide test hook, so that a test can set it before start-up makes the
// run's covers.
void covers_test_set_cpu_mhz(int mhz);
