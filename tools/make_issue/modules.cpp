// modules.cpp -- the issue's tracker modules: synthesised instruments and small songs in .xm
#include <cmath>

#include "make_issue.h"

namespace {

// One pattern cell. A zero field means the field is absent: build_xm writes only nonzero fields,
// so note 0 is no note and volume 0 leaves the volume column empty.
struct Cell {
    std::uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

// sustain is an index into points, or -1 for no sustain point.
struct Envelope {
    std::vector<std::pair<int, int>> points;  // (tick, volume 0..64)
    int sustain = -1;
};

struct Instrument {
    std::string name;
    std::vector<std::int8_t> sample;
    int loopStart = 0, loopLength = 0;  // loopLength 0: no loop
    int volume = 64;
    int relativeNote = 0;
    int panning = 128;
    Envelope envelope;
    int fadeout = 0;
};

// Each pattern holds rows x channels cells, row-major: row r, channel c sits at r * channels + c.
// orders index into patterns, and restart is the order position playback returns to.
struct Song {
    std::string name;
    int channels = 8;
    int speed = 6, bpm = 125;
    int restart = 0;
    std::vector<int> orders;
    std::vector<std::vector<Cell>> patterns;  // 64 rows x channels each
    std::vector<Instrument> instruments;
};

const int rows = 64;
const int noteOff = 97;
const double pi = 3.14159265358979323846;

// XM's C-4 plays a sample at 8363 Hz; a loop of 32 samples per cycle is then in tune.
const int cycle = 32;

// The put helpers append values little-endian, the byte order XM uses throughout.
void put8(std::vector<std::uint8_t>* o, int v)
{
    o->push_back(std::uint8_t(v));
}
void put16(std::vector<std::uint8_t>* o, int v)
{
    put8(o, v & 0xFF);
    put8(o, (v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>* o, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) put8(o, int((v >> (8 * i)) & 0xFF));
}
// Writes exactly n bytes: longer strings are cut, shorter ones are padded with spaces.
void put_text(std::vector<std::uint8_t>* o, const std::string& s, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) put8(o, i < s.size() ? s[i] : ' ');
}

// Writes the header, then every pattern, then every instrument with its single sample. The header
// size 276 counts from its own field: 4 bytes, eight 16-bit words and the 256-byte order table.
// Order entries past 256 are dropped, and unused entries are 0.
std::vector<std::uint8_t> build_xm(const Song& song)
{
    std::vector<std::uint8_t> o;
    put_text(&o, "Extended Module: ", 17);
    put_text(&o, song.name, 20);
    put8(&o, 0x1A);
    put_text(&o, "wirlo-make-issue", 20);
    put16(&o, 0x0104);
    put32(&o, 276);
    put16(&o, int(song.orders.size()));
    put16(&o, song.restart);
    put16(&o, song.channels);
    put16(&o, int(song.patterns.size()));
    put16(&o, int(song.instruments.size()));
    put16(&o, 1);  // linear frequency table
    put16(&o, song.speed);
    put16(&o, song.bpm);
    for (int i = 0; i < 256; ++i) put8(&o, i < int(song.orders.size()) ? song.orders[std::size_t(i)] : 0);

    for (const std::vector<Cell>& pattern : song.patterns) {
        std::vector<std::uint8_t> packed;
        for (const Cell& c : pattern) {
            int flags = (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0) | (c.effect ? 8 : 0) |
                        (c.param ? 16 : 0);
            // Each cell starts with a byte of 0x80 and flags for the fields that follow, so an
            // empty cell still costs one byte. Example: note 49 with instrument 3 packs as 0x83,
            // 49, 3.
            put8(&packed, 0x80 | flags);
            if (c.note) put8(&packed, c.note);
            if (c.instrument) put8(&packed, c.instrument);
            if (c.volume) put8(&packed, c.volume);
            if (c.effect) put8(&packed, c.effect);
            if (c.param) put8(&packed, c.param);
        }
        // The pattern header: length 9, packing type 0, row count, then the packed data size.
        put32(&o, 9);
        put8(&o, 0);
        put16(&o, rows);
        put16(&o, int(packed.size()));
        o.insert(o.end(), packed.begin(), packed.end());
    }

    for (const Instrument& in : song.instruments) {
        std::size_t start = o.size();
        // The instrument header: size 263, name, type, one sample, and a sample header size of 40.
        // A 96-byte note map of zeros sends every note to sample 0. After it come 12
        // volume-envelope points (tick, volume) with unused points zeroed, then 48 zero bytes of
        // panning points.
        put32(&o, 263);
        put_text(&o, in.name, 22);
        put8(&o, 0);
        put16(&o, 1);
        put32(&o, 40);
        for (int i = 0; i < 96; ++i) put8(&o, 0);
        for (int i = 0; i < 12; ++i) {
            bool used = i < int(in.envelope.points.size());
            put16(&o, used ? in.envelope.points[std::size_t(i)].first : 0);
            put16(&o, used ? in.envelope.points[std::size_t(i)].second : 0);
        }
        for (int i = 0; i < 48; ++i) put8(&o, 0);
        put8(&o, int(in.envelope.points.size()));
        put8(&o, 0);
        put8(&o, in.envelope.sustain < 0 ? 0 : in.envelope.sustain);
        put8(&o, 0);
        put8(&o, 0);
        put8(&o, 0);
        put8(&o, 0);
        put8(&o, 0);
        // The envelope type: bit 1 turns the envelope on when it has points, and bit 2 adds
        // sustain when a sustain index is set. Loop, panning and vibrato fields stay zero.
        put8(&o, in.envelope.points.empty() ? 0 : (1 | (in.envelope.sustain >= 0 ? 2 : 0)));
        put8(&o, 0);
        put8(&o, 0);
        put8(&o, 0);
        put8(&o, 0);
        put8(&o, 0);
        put16(&o, in.fadeout);
        while (o.size() < start + 263) put8(&o, 0);
        // The sample header. Lengths are in bytes, which equal samples for 8-bit data. The type is
        // 1 (forward loop) only when loopLength is positive, and relativeNote is stored as a byte,
        // so negative values wrap.
        put32(&o, std::uint32_t(in.sample.size()));
        put32(&o, std::uint32_t(in.loopStart));
        put32(&o, std::uint32_t(in.loopLength));
        put8(&o, in.volume);
        put8(&o, 0);
        put8(&o, in.loopLength > 0 ? 1 : 0);
        put8(&o, in.panning);
        put8(&o, in.relativeNote & 0xFF);
        put8(&o, 0);
        put_text(&o, in.name, 22);
        // Sample data is delta-coded: each byte is the difference from the previous sample modulo
        // 256. Example: samples 10 and 7 give bytes 10 and 0xFD.
        int previous = 0;
        for (std::int8_t s : in.sample) {
            put8(&o, (s - previous) & 0xFF);
            previous = s;
        }
    }
    return o;
}

std::int8_t clip8(double v)
{
    long r = std::lround(v);
    // Clamps to -127..127, so the result never reaches -128.
    return std::int8_t(r > 127 ? 127 : r < -127 ? -127 : r);
}

// A looped single-cycle tone built from harmonics (amplitude of harmonic k is amps[k-1]).
Instrument tone(const std::string& name, const std::vector<double>& amps, double level, const Envelope& env,
                int fadeout)
{
    Instrument in;
    in.name = name;
    // Four periods of 32 samples give a 128-sample loop. The wave is scaled so its largest
    // absolute value equals level; for example, amps {1} with level 90 gives a sine peaking at
    // ±90.
    const int periods = 4;
    double peak = 0;
    std::vector<double> wave(std::size_t(cycle * periods));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        double t = 2 * pi * double(i) / cycle;
        for (std::size_t k = 0; k < amps.size(); ++k) wave[i] += amps[k] * std::sin(double(k + 1) * t);
        peak = std::fmax(peak, std::fabs(wave[i]));
    }
    for (double w : wave) in.sample.push_back(clip8(w / peak * level));
    in.loopStart = 0;
    in.loopLength = int(in.sample.size());
    in.envelope = env;
    in.fadeout = fadeout;
    return in;
}

// A deterministic noise source, so that two builds give the same bytes.
struct Noise {
    std::uint32_t state = 0x12345678u;
    double next()
    {
        // A linear congruential step. Bits 8 to 23 of the state, 0..65535, map to [-1, 1) by
        // /32768 - 1.
        state = state * 1664525u + 1013904223u;
        return double((state >> 8) & 0xFFFF) / 32768.0 - 1.0;
    }
};

Instrument hat()
{
    Instrument in;
    in.name = "noise hat";
    Noise n;
    double previous = 0;
    // 900 samples of the difference of successive noise values, each below 2 in size. Times 50 and
    // a decay of e^(-i/160), this stays within ±100. The sample has no loop.
    for (int i = 0; i < 900; ++i) {
        double v = n.next();
        double high = v - previous;  // a crude high-pass keeps it bright and small
        previous = v;
        in.sample.push_back(clip8(high * 50 * std::exp(-double(i) / 160.0)));
    }
    in.volume = 40;
    return in;
}

Instrument kick()
{
    Instrument in;
    in.name = "sine kick";
    double phase = 0;
    for (int i = 0; i < 2400; ++i) {
        // Pitch falls from 155 Hz at i = 0 toward 45 Hz. The phase advances at the 8363 Hz
        // playback rate of C-4, and the amplitude, 118 at the start, decays with a time constant
        // of 900 samples.
        double f = 45 + 110 * std::exp(-double(i) / 300.0);
        phase += 2 * pi * f / 8363.0;
        in.sample.push_back(clip8(std::sin(phase) * 118 * std::exp(-double(i) / 900.0)));
    }
    return in;
}

Instrument snare()
{
    Instrument in;
    in.name = "snare";
    Noise n;
    // A seed different from the hat's, so the snare's noise differs from the hat's.
    n.state = 0xCAFE1234u;
    for (int i = 0; i < 2000; ++i) {
        double body = std::sin(2 * pi * 185.0 * double(i) / 8363.0) * std::exp(-double(i) / 250.0);
        in.sample.push_back(clip8((n.next() * 0.7 * std::exp(-double(i) / 420.0) + body * 0.6) * 100));
    }
    in.volume = 44;
    return in;
}

// Instrument numbers start at 1 in the order instrument_set returns them; 0 in a cell means no
// instrument.
enum : int { Lead = 1, Bass, Pad, Hat, Kick, Snare };

std::vector<Instrument> instrument_set(double leadBrightness)
{
    // Sustain indices hold lead at (80, 30), bass at (48, 34) and pad at (40, 34) until key-off;
    // pad fades in from 0.
    Envelope lead{{{0, 64}, {6, 52}, {30, 40}, {80, 30}}, 3};
    Envelope bass{{{0, 64}, {12, 44}, {48, 34}}, 2};
    Envelope pad{{{0, 0}, {14, 40}, {40, 34}}, 2};
    return {
        tone("soft square lead", {1, 0, leadBrightness / 3, 0, leadBrightness / 6, 0, leadBrightness / 12}, 90, lead,
             900),
        tone("round saw bass", {1, 0.45, 0.25, 0.12, 0.06}, 110, bass, 1200),
        tone("warm pad", {1, 0.18, 0.08}, 70, pad, 500),
        hat(),
        kick(),
        snare(),
    };
}

// A chord: a root (0 = C) and intervals above it.
struct Chord {
    int root;
    std::vector<int> intervals;
};

std::uint8_t note(int octave, int semitone)
{
    // XM numbers notes from 1 at C-0, so note(4, 0) is 49, C-4.
    return std::uint8_t(octave * 12 + semitone + 1);
}

Cell cell(int n, int instrument, int volume = 0)
{
    Cell c;
    c.note = std::uint8_t(n);
    c.instrument = std::uint8_t(instrument);
    // The volume column value 0x10 + v sets volume v, 0..64; for example, 28 becomes 0x2C.
    c.volume = volume ? std::uint8_t(0x10 + volume) : 0;
    return c;
}

struct Style {
    bool lead;
    bool drums;
    bool fourOnFloor;
    std::vector<int> melodyRows;
    std::vector<int> melodySteps;  // indices into the chord tones (root, third, fifth, octave ...)
};

// One 64-row pattern: four chords of 16 rows each.
std::vector<Cell> pattern(const std::vector<Chord>& chords, const Style& style, int channels, int variation)
{
    // Channels: 0 lead, 1 bass, 2 to 4 chord tones on the pad, 5 hat, 6 kick, 7 snare, so channels
    // must be at least 8. Chords repeat modulo their count across the four slots.
    std::vector<Cell> p(std::size_t(rows * channels));
    auto at = [&](int row, int channel) -> Cell& { return p[std::size_t(row * channels + channel)]; };
    for (int slot = 0; slot < 4; ++slot) {
        const Chord& ch = chords[std::size_t(slot) % chords.size()];
        int base = slot * 16;
        for (std::size_t k = 0; k < 3 && k < ch.intervals.size(); ++k) {
            int s = ch.root + ch.intervals[k];
            // s / 12 carries into the next octave: root 9 with interval 7 gives s = 16, so note(5,
            // 4).
            at(base, 2 + int(k)) = cell(note(4 + s / 12, s % 12), Pad, 28);
        }
        const int bassRows[] = {0, 6, 8, 12, 14};
        for (int r : bassRows) {
            // Bass hits rows 0, 6, 8, 12 and 14 of each slot, playing the fifth on row 12 and the
            // root on the others.
            int s = ch.root + (r == 12 ? 7 : 0);
            at(base + r, 1) = cell(note(2 + s / 12, s % 12), Bass, r == 0 ? 56 : 44);
        }
        if (style.lead) {
            std::vector<int> tones;
            for (int octave = 0; octave < 3; ++octave)
                for (int iv : ch.intervals) tones.push_back(ch.root + iv + 12 * octave);
            for (std::size_t i = 0; i < style.melodyRows.size(); ++i) {
                // variation rotates the step list by slot * variation. Example: nocturne with
                // variation 1 in slot 1 starts at step 2, which is tones[2], the chord's fifth.
                int step = style.melodySteps[(i + std::size_t(slot * variation)) % style.melodySteps.size()];
                int s = tones[std::size_t(step) % tones.size()];
                at(base + style.melodyRows[i], 0) = cell(note(4 + s / 12, s % 12), Lead, i == 0 ? 48 : 38);
            }
            // A key-off on row 15 ends the lead before the next chord. It carries no instrument.
            at(base + 15, 0) = cell(noteOff, 0);
        }
        if (style.drums) {
            // Hats fall on even rows: rows 0, 4, 8 and 12 at 24, rows 2, 6, 10 and 14 at 40.
            for (int r = 0; r < 16; r += 2) at(base + r, 5) = cell(note(5, 0), Hat, (r % 4) ? 40 : 24);
            at(base, 6) = cell(note(4, 0), Kick, 64);
            at(base + 8, 6) = cell(note(4, 0), Kick, 60);
            if (style.fourOnFloor) {
                at(base + 4, 6) = cell(note(4, 0), Kick, 56);
                at(base + 12, 6) = cell(note(4, 0), Kick, 56);
            }
            at(base + 4, 7) = cell(note(4, 0), Snare, 50);
            at(base + 12, 7) = cell(note(4, 0), Snare, 54);
        }
    }
    return p;
}

Song song(const std::string& name, int speed, int bpm, const std::vector<Chord>& chordsA,
          const std::vector<Chord>& chordsB, const Style& melody, double brightness)
{
    Song s;
    s.name = name;
    s.speed = speed;
    s.bpm = bpm;
    s.instruments = instrument_set(brightness);
    Style intro = melody;
    intro.lead = false;
    intro.drums = false;
    Style groove = melody;
    groove.lead = false;
    // Pattern 0 has only pads and bass, pattern 1 adds drums, and patterns 2 and 3 add the melody
    // over chordsA and chordsB with different rotations.
    s.patterns.push_back(pattern(chordsA, intro, s.channels, 0));
    s.patterns.push_back(pattern(chordsA, groove, s.channels, 0));
    s.patterns.push_back(pattern(chordsA, melody, s.channels, 1));
    s.patterns.push_back(pattern(chordsB, melody, s.channels, 2));
    s.orders = {0, 1, 2, 3, 2, 3, 1};
    s.restart = 1;  // the intro plays once, the rest loops
    return s;
}

}  // namespace

bool issue_modules(IssueOutput* out)
{
    // A minor: Am F C G, then F G Em Am.
    Style nocturne{true, true, false, {0, 3, 6, 8, 10, 12}, {3, 2, 1, 2, 4, 3, 5, 1}};
    // Chord roots count semitones from C, so 9 is A. Brightness scales the lead's 3rd, 5th and 7th
    // harmonics.
    Song a = song("Wirlo Nocturne", 6, 112, {{9, {0, 3, 7}}, {5, {0, 4, 7}}, {0, {0, 4, 7}}, {7, {0, 4, 7}}},
                  {{5, {0, 4, 7}}, {7, {0, 4, 7}}, {4, {0, 3, 7}}, {9, {0, 3, 7}}}, nocturne, 1.0);
    // D minor, brighter and faster: Dm Bb F C, then Gm Bb C Dm.
    Style drive{true, true, true, {0, 2, 4, 6, 8, 10, 12, 14}, {0, 1, 2, 3, 2, 1, 4, 2, 0, 5}};
    Song b = song("Amber Drive", 5, 125, {{2, {0, 3, 7}}, {10, {0, 4, 7}}, {5, {0, 4, 7}}, {0, {0, 4, 7}}},
                  {{7, {0, 3, 7}}, {10, {0, 4, 7}}, {0, {0, 4, 7}}, {2, {0, 3, 7}}}, drive, 1.6);
    // E minor, slow: Em C G D, then Am C D Em.
    Style orbit{true, true, false, {0, 4, 8, 12}, {3, 4, 2, 5, 1, 3}};
    Song c = song("Slow Orbit", 7, 96, {{4, {0, 3, 7}}, {0, {0, 4, 7}}, {7, {0, 4, 7}}, {2, {0, 4, 7}}},
                  {{9, {0, 3, 7}}, {0, {0, 4, 7}}, {2, {0, 4, 7}}, {4, {0, 3, 7}}}, orbit, 0.6);
    // Writes the three modules in turn; && stops at the first one that fails to write.
    return issue_add(out, "nocturne.xm", build_xm(a)) && issue_add(out, "amber.xm", build_xm(b)) &&
           issue_add(out, "orbit.xm", build_xm(c));
}
