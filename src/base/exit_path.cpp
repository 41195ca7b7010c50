// exit_path.cpp -- the ordered clean-ups every end of a run goes through
#include "base/exit_path.h"

namespace {

// Start-up opens fewer than a dozen things; a fixed array needs no allocation on the way
// out of a fatal error.
constexpr int kMaxSteps = 32;

struct ExitPath {
    ExitStep steps[kMaxSteps] = {};
    int count = 0;
};

ExitPath path;

}  // namespace

void exit_path_drop(ExitStep step)
{
    int kept = 0;
    for (int i = 0; i < path.count; ++i)
        if (path.steps[i] != step) path.steps[kept++] = path.steps[i];
    path.count = kept;
}

void exit_path_push(ExitStep step)
{
    if (!step) return;
    exit_path_drop(step);
    if (path.count == kMaxSteps) return;
    path.steps[path.count++] = step;
}

void exit_path_run()
{
    while (path.count > 0) {
        ExitStep step = path.steps[--path.count];
        step();
    }
}

int exit_path_size()
{
    return path.count;
}
