#include "tools/soundgen/Clips.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <system_error>
#include <tuple>

#include "tools/soundgen/Noise.h"

namespace SoundGen {
namespace {

// One-shots peak here, leaving headroom below full scale.
constexpr float EFFECT_PEAK = 0.8f;
// About -6 dBFS: the tune sits under the effects.
constexpr float MUSIC_PEAK = 0.5f;

// Pitches (MIDI note numbers) used below.
constexpr int F2 = 41, G2 = 43, A2 = 45, C3 = 48, A3 = 57, B3 = 59, C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67,
              A4 = 69, B4 = 71, C5 = 72, D5 = 74, E5 = 76, F5 = 77, G5 = 79, A5 = 81, B5 = 83, C6 = 84, D6 = 86,
              E6 = 88, G6 = 91, B6 = 95, C7 = 96;

Sound Mono(Samples samples, float peak) {
    ScaleToPeak(samples, peak);
    return Sound{1, std::move(samples)};
}

/// A short plucked note, the voice most effects are built from.
Tone Pluck(double start, int note, double length, double gain, Wave wave = Wave::Triangle) {
    Tone t;
    t.start = start;
    t.length = length;
    t.hz = NoteHz(note);
    t.wave = wave;
    t.gain = gain;
    t.envelope = {0.004, length * 0.6, 0.0, 0.04};
    return t;
}

/// A quiet sine an octave up gives the pluck its bright "ting".
void AddBell(Samples& out, double start, int note, double length, double gain) {
    AddTone(out, Pluck(start, note, length, gain));
    Tone shine = Pluck(start, note + 12, length * 0.6, gain * 0.35, Wave::Sine);
    AddTone(out, shine);
}

// A soft "pop": a sine that drops quickly in pitch, with a breath of noise at the front.
Sound MakeButton() {
    Samples out;
    Tone pop;
    pop.length = 0.035;
    pop.hz = 950;
    pop.endHz = 380;
    pop.gain = 0.8;
    pop.envelope = {0.002, 0.015, 0.0, 0.02};
    AddTone(out, pop);
    Noise noise(0xB0771u);
    float low = 0;
    const std::size_t clickLength = ToSamples(0.006);
    for (std::size_t i = 0; i < clickLength; ++i) {
        low += 0.35f * (noise.Next() - low);  // one-pole low-pass: a soft tick, not a hiss
        out[i] += 0.25f * low * (1.0f - static_cast<float>(i) / static_cast<float>(clickLength));
    }
    Trim(out, 0.06);
    FadeEdges(out, 0.001, 0.01);
    return Mono(std::move(out), EFFECT_PEAK);
}

// Item found: a bright rising two-note "bling" with a short echo.
Sound MakeItems() {
    Samples out;
    AddBell(out, 0.0, E6, 0.07, 0.5);
    AddBell(out, 0.06, B6, 0.11, 0.6);
    AddEcho(out, 0.045, 0.3f, 2);
    Trim(out, 0.21);
    FadeEdges(out, 0.001, 0.03);
    return Mono(std::move(out), EFFECT_PEAK);
}

// Next level: a quick rising arpeggio over an airy upward swoosh.
Sound MakeNext() {
    Samples out(ToSamples(0.25), 0.0f);
    Noise noise(0x0E77u);
    float low = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(out.size());
        const float cutoff = 0.02f + 0.25f * x;  // the filter opens: the swoosh rises
        low += cutoff * (noise.Next() - low);
        out[i] += 0.35f * low * x * (1.0f - x) * 4.0f;
    }
    const int notes[] = {C5, E5, G5, C6};
    for (int k = 0; k < 4; ++k) AddTone(out, Pluck(0.045 * k, notes[k], 0.08, 0.3 + 0.05 * k));
    AddEcho(out, 0.06, 0.25f, 2);
    Trim(out, 0.25);
    FadeEdges(out, 0.002, 0.04);
    return Mono(std::move(out), EFFECT_PEAK);
}

// Level won: a cheerful major arpeggio that lands on a held chord, then sparkles.
Sound MakeWin() {
    Samples out;
    const int notes[] = {C5, E5, G5, C6};
    for (int k = 0; k < 4; ++k) AddBell(out, 0.07 * k, notes[k], 0.1, 0.35);
    for (int note : {C6, E6, G6}) {
        Tone chord = Pluck(0.28, note, 0.3, 0.2);
        chord.envelope = {0.005, 0.25, 0.2, 0.12};
        AddTone(out, chord);
    }
    Noise noise(0x5EA1u);
    const int sparkle[] = {C7, G6, E6, C7, G6, B6, C7};
    for (int k = 0; k < 7; ++k) {
        Tone ping = Pluck(0.3 + 0.045 * k + noise.Range(0.0, 0.02), sparkle[k], 0.05, 0.12, Wave::Sine);
        AddTone(out, ping);
    }
    AddEcho(out, 0.09, 0.3f, 3);
    Trim(out, 0.72);
    FadeEdges(out, 0.002, 0.12);
    return Mono(std::move(out), EFFECT_PEAK);
}

// Chapter achieved: a short "ta-ta-taaa" fanfare on a soft square (brass-like), held over a chord.
Sound MakeAchieved() {
    Samples out;
    auto brass = [](double start, int note, double length, double gain) {
        Tone t;
        t.start = start;
        t.length = length;
        t.hz = NoteHz(note);
        t.wave = Wave::Square;
        t.softness = 2.0;
        t.gain = gain;
        t.envelope = {0.015, 0.2, 0.6, 0.08};
        return t;
    };
    AddTone(out, brass(0.0, G4, 0.09, 0.35));
    AddTone(out, brass(0.12, C5, 0.09, 0.35));
    AddTone(out, brass(0.24, E5, 0.09, 0.35));
    Tone top = brass(0.36, G5, 0.42, 0.4);
    top.vibratoHz = 5.5;
    top.vibratoDepth = 0.004;
    AddTone(out, top);
    for (int note : {C4, E4, G4, C5}) {
        Tone pad = brass(0.36, note, 0.42, 0.12);
        pad.wave = Wave::Triangle;
        AddTone(out, pad);
    }
    AddBell(out, 0.36, C6, 0.2, 0.15);
    AddEcho(out, 0.11, 0.25f, 2);
    Trim(out, 0.9);
    FadeEdges(out, 0.002, 0.15);
    return Mono(std::move(out), EFFECT_PEAK);
}

// A stroke that missed a dot: one short, soft, low thud sliding down, well
// under the other effects, so it says "not that" without scolding.
Sound MakeMiss() {
    Samples out;
    Tone thud = Pluck(0.0, A4, 0.07, 0.35, Wave::Sine);
    thud.envelope = {0.006, 0.09, 0.2, 0.05};
    thud.endHz = NoteHz(A4) * 0.8;
    AddTone(out, thud);
    Tone body = thud;
    body.hz /= 2;
    body.endHz /= 2;
    body.wave = Wave::Triangle;
    body.gain = 0.18;
    AddTone(out, body);
    Trim(out, 0.18);
    FadeEdges(out, 0.002, 0.04);
    return Mono(std::move(out), EFFECT_PEAK * 0.45f);
}

// A dot the stroke passes: one small glassy "ting", short enough that a fast
// stroke through many dots stays a ripple rather than a clatter.
Sound MakeDot() {
    Samples out;
    AddBell(out, 0.0, A5, 0.05, 0.5);
    Tone shimmer = Pluck(0.0, E6, 0.04, 0.12, Wave::Sine);
    AddTone(out, shimmer);
    AddEcho(out, 0.035, 0.25f, 1);
    Trim(out, 0.14);
    FadeEdges(out, 0.001, 0.03);
    return Mono(std::move(out), EFFECT_PEAK * 0.6f);
}

// Rubbing: soft filtered noise in two strokes a second ("shh, shh"), quiet at
// the seam so the loop runs on without a click; the game sets its loudness
// from the finger's speed.
Sound MakeRub() {
    constexpr double LENGTH = 1.0;
    Samples out(ToSamples(LENGTH), 0.0f);
    Noise noise(0x5C2Bu);
    // Run the filters once around the loop first, so their state at the start is that of the end.
    float low = 0, lower = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < out.size(); ++i) {
            const float x = noise.Next();
            low += 0.22f * (x - low);
            lower += 0.05f * (low - lower);
            out[i] = low - lower;  // a band of noise: no rumble, no hiss
        }
    constexpr double PI = 3.14159265358979323846;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(out.size());
        const double stroke = std::sin(2.0 * PI * t);
        out[i] *= static_cast<float>(0.04 + 0.96 * stroke * stroke);
    }
    return Mono(std::move(out), EFFECT_PEAK * 0.4f);
}

// A decoy coming back: a wobbly falling "uh-oh", round and low, that says
// "not that one" kindly.
Sound MakeWrong() {
    Samples out;
    for (const auto& [start, note, length] : {std::tuple{0.0, E4, 0.09}, std::tuple{0.12, C4, 0.14}}) {
        Tone t = Pluck(start, note, length, 0.45, Wave::Triangle);
        t.envelope = {0.01, 0.12, 0.35, 0.06};
        t.vibratoHz = 14.0;
        t.vibratoDepth = 0.025;
        AddTone(out, t);
        Tone under = t;
        under.hz /= 2;
        under.wave = Wave::Sine;
        under.gain = 0.25;
        AddTone(out, under);
    }
    Trim(out, 0.34);
    FadeEdges(out, 0.002, 0.05);
    return Mono(std::move(out), EFFECT_PEAK * 0.7f);
}

// Leaving a level: a soft falling two-tone, the second note sagging a little.
Sound MakeOutLevel() {
    Samples out;
    Tone first = Pluck(0.0, G5, 0.11, 0.45, Wave::Sine);
    first.envelope = {0.008, 0.12, 0.3, 0.04};
    AddTone(out, first);
    Tone second = Pluck(0.13, C5, 0.12, 0.45, Wave::Sine);
    second.envelope = {0.008, 0.12, 0.3, 0.05};
    second.endHz = NoteHz(C5) * 0.97;
    AddTone(out, second);
    for (Tone* t : {&first, &second}) {  // a triangle an octave down rounds it out
        t->hz /= 2;
        t->endHz /= 2;
        t->wave = Wave::Triangle;
        t->gain = 0.2;
        AddTone(out, *t);
    }
    Trim(out, 0.3);
    FadeEdges(out, 0.002, 0.04);
    return Mono(std::move(out), EFFECT_PEAK);
}

// Background tune: I-V-vi-IV in C at 120 bpm, played twice (the second time an
// octave-brighter melody), 16 s. Every voice is written around the loop, so
// tails that pass the end ring on at the start and the seam is inaudible.
Sound MakeMusic() {
    constexpr double BEAT = 0.5;
    constexpr int BARS = 8;
    const std::size_t frames = ToSamples(BARS * 4 * BEAT);
    struct Note {
        double beat;
        int pitch;
        double beats;
    };
    // Melody per bar: beat within the bar, pitch, length in beats.
    const std::vector<std::vector<Note>> melody = {
        {{0, E5, 0.5}, {0.5, G5, 0.5}, {1, C6, 1}, {2, G5, 0.5}, {2.5, E5, 0.5}, {3, D5, 0.5}, {3.5, E5, 0.5}},
        {{0, D5, 1}, {1, B4, 0.5}, {1.5, D5, 0.5}, {2, G5, 1.5}},
        {{0, C5, 0.5}, {0.5, E5, 0.5}, {1, A5, 1}, {2, G5, 0.5}, {2.5, E5, 0.5}, {3, C5, 1}},
        {{0, C5, 0.5}, {0.5, A4, 0.5}, {1, F5, 1}, {2, E5, 0.5}, {2.5, D5, 0.5}, {3, C5, 1}},
        {{0, G5, 0.5}, {0.5, E5, 0.5}, {1, G5, 0.5}, {1.5, C6, 0.5}, {2, E6, 1}, {3, D6, 0.5}, {3.5, C6, 0.5}},
        {{0, B5, 1}, {1, G5, 0.5}, {1.5, B5, 0.5}, {2, D6, 1.5}},
        {{0, C6, 0.5}, {0.5, A5, 0.5}, {1, E5, 1}, {2, A5, 0.5}, {2.5, G5, 0.5}, {3, E5, 1}},
        {{0, F5, 0.5}, {0.5, A5, 0.5}, {1, G5, 1}, {2, E5, 0.5}, {2.5, D5, 0.5}},
    };
    // Chord per bar: bass root, then the triad for the pad.
    const int chords[4][4] = {{C3, C4, E4, G4}, {G2, B3, D4, G4}, {A2, A3, C4, E4}, {F2, A3, C4, F4}};

    Samples lead(frames, 0.0f), bass(frames, 0.0f), pad(frames, 0.0f);
    for (int bar = 0; bar < BARS; ++bar) {
        const double barStart = bar * 4 * BEAT;
        for (const Note& n : melody[bar]) {
            Tone t = Pluck(barStart + n.beat * BEAT, n.pitch, n.beats * BEAT * 0.85, 0.3);
            t.envelope = {0.004, 0.18, 0.15, 0.08};
            AddTone(lead, t, true);
            Tone shine = t;
            shine.hz *= 2;
            shine.wave = Wave::Sine;
            shine.gain = 0.06;
            shine.envelope.decay = 0.06;
            AddTone(lead, shine, true);
        }
        const int* chord = chords[bar % 4];
        // Bass: root on 1 and 3, a lighter pick-up on the "and" of 4.
        struct BassNote {
            double beat;
            int pitch;
            double beats;
            double gain;
        };
        for (const BassNote& n : {BassNote{0, chord[0], 1.6, 0.32}, BassNote{2, chord[0], 1.2, 0.32},
                                  BassNote{3.5, chord[0] + 12, 0.4, 0.18}}) {
            Tone t = Pluck(barStart + n.beat * BEAT, n.pitch, n.beats * BEAT, n.gain, Wave::Sine);
            t.envelope = {0.01, 0.35, 0.4, 0.1};
            AddTone(bass, t, true);
            t.wave = Wave::Triangle;  // a little edge so it carries on small speakers
            t.gain *= 0.3;
            AddTone(bass, t, true);
        }
        for (int k = 1; k < 4; ++k) {
            Tone t;
            t.start = barStart;
            t.length = 4 * BEAT - 0.25;
            t.hz = NoteHz(chord[k]);
            t.gain = 0.05;
            t.envelope = {0.3, 1.0, 0.6, 0.45};
            AddTone(pad, t, true);
        }
    }
    // Dotted-eighth ping-pong echo on the lead: odd repeats right, even left.
    Samples echoLeft(frames, 0.0f), echoRight(frames, 0.0f);
    float gain = 1.0f;
    for (int k = 1; k <= 4; ++k) {
        gain *= 0.35f;
        AddDelayed(k % 2 ? echoRight : echoLeft, lead, ToSamples(0.75 * BEAT * k), gain, true);
    }
    Sound music{2, Samples(frames * 2, 0.0f)};
    for (std::size_t i = 0; i < frames; ++i) {
        const float common = bass[i] + pad[i];
        music.samples[2 * i] = common + 0.9f * lead[i] + echoLeft[i];
        music.samples[2 * i + 1] = common + 0.75f * lead[i] + echoRight[i];
    }
    ScaleToPeak(music.samples, MUSIC_PEAK);
    return music;
}

}  // namespace

const std::vector<ClipInfo>& AllClips() {
    static const std::vector<ClipInfo> clips = {
        {"achieved.wav", MakeAchieved, 0.7, 1.0, false}, {"button.wav", MakeButton, 0.04, 0.08, false},
        {"items.wav", MakeItems, 0.15, 0.25, false},     {"music.wav", MakeMusic, 8.0, 16.0, true},
        {"next.wav", MakeNext, 0.2, 0.3, false},         {"outlevel.wav", MakeOutLevel, 0.25, 0.35, false},
        {"win.wav", MakeWin, 0.6, 0.8, false},           {"miss.wav", MakeMiss, 0.12, 0.2, false},
        {"dot.wav", MakeDot, 0.1, 0.18, false},          {"rub.wav", MakeRub, 0.9, 1.1, true},
        {"wrong.wav", MakeWrong, 0.3, 0.4, false},
    };
    return clips;
}

bool WriteClips(const std::filesystem::path& dir, std::ostream& log) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        log << "soundgen: cannot create " << dir.string() << ": " << ec.message() << "\n";
        return false;
    }
    for (const ClipInfo& clip : AllClips()) {
        const auto bytes = EncodeWav(clip.make());
        const auto path = dir / clip.fileName;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            log << "soundgen: cannot write " << path.string() << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace SoundGen
