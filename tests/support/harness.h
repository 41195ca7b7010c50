// harness.h -- the reader run in this process on the sample issue, driven by scripted input,
// with its back buffer checked against reviewed hashes at named checkpoints
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/reader.h"
#include "platform/events.h"

class TempDir;

// The stored settings the run starts with (the values of the settings file's [wirlo5] group).
struct HarnessSettings {
    int panel = 0;
    int format = 1;
    int music = 0;
    int mode = 0;
    int cursor = 1;
    int sleep = 2000;
    int pagefx = 0;
    int covers = 0;
    int history = 1;
};

// The settings file's text for these settings (with the search options' defaults).
std::string harness_settings_text(const HarnessSettings& settings);
// The centre of link on the screen, for the document shown from its first spread or its top.
bool harness_link_centre(const ReaderCore& reader, int link, int* x, int* y);
// The first link of the document shown whose target is target, or -1.
int harness_link_named(const ReaderCore& reader, const char* target);

class ReaderHarness {
public:
    // Copies the sample issue into a fresh folder, writes the settings and runs start-up with
    // no idle sleep and a fixed clock figure, so that every frame is the same on every machine.
    explicit ReaderHarness(const HarnessSettings& settings = HarnessSettings{});
    // Shuts the reader down if it still runs.
    ~ReaderHarness();
    ReaderHarness(const ReaderHarness&) = delete;
    ReaderHarness& operator=(const ReaderHarness&) = delete;

    // 1 when start-up reached the main loop.
    bool started() const { return started_; }
    // Dispatches every waiting event, then runs n idle turns (one frame each).
    void frames(int n);
    // A key pressed and released (its events dispatched, no frame between them).
    void key(Key key);
    void move(int x, int y);
    void click(int x, int y);
    void right_click(int x, int y);
    // Dispatches every waiting event without drawing a frame.
    void dispatch();
    // The exit status of shutdown; the reader no longer runs afterwards.
    int stop();
    // False once the reader has quit by itself (a Quit event was dispatched).
    bool running() const { return running_; }

    // FNV-1a of the back buffer's visible bytes, row by row.
    std::uint64_t frame_hash() const;
    // Compares frame_hash with the entry `name` of tests/golden/reading.hashes. On a mismatch
    // the frame is written as a PNG into the build tree and the path returned in *written.
    // With WIRLO_UPDATE_GOLDEN=1 in the environment the entry is rewritten instead.
    bool checkpoint(const std::string& name, std::string* written = nullptr);
    // Writes the back buffer as a PNG file; false when it cannot be written.
    bool write_png(const std::string& path) const;
    // The folder the reader runs in (its log and history.log are there).
    std::string folder() const;
    // The run's Reader, fresh for each harness.
    Reader& run() { return *reader_; }

private:
    void post(EventKind kind, int x, int y, PointerButton button = PointerButton::NoButton);
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<Reader> reader_;
    bool started_ = false;
    bool running_ = false;
};
