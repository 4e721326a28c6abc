#pragma once
#include <cstddef>
#include <vector>

// Building blocks for the game's clips: oscillators, envelopes, sweeps, echo.
// Everything works on mono float buffers at SAMPLE_RATE, full scale = 1.
namespace SoundGen {

constexpr int SAMPLE_RATE = 44100;

using Samples = std::vector<float>;

enum class Wave { Sine, Triangle, Square };

/// Times in seconds. The level rises over `attack`, falls towards `sustain`
/// with time constant `decay`, holds while the note is held, then eases to
/// silence over `release`.
struct Envelope {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 0.0;
    double release = 0.05;
};

/// One note. `endHz` > 0 sweeps the pitch exponentially over the held length.
struct Tone {
    double start = 0.0;   // seconds into the buffer
    double length = 0.1;  // held time; the release follows it
    double hz = 440.0;
    double endHz = 0.0;
    Wave wave = Wave::Sine;
    double softness = 3.0;  // Square only: lower is rounder
    double gain = 0.5;
    Envelope envelope;
    double vibratoHz = 0.0;
    double vibratoDepth = 0.0;  // fraction of the pitch
};

std::size_t ToSamples(double seconds);
double NoteHz(int midiNote);

/// The waveform at `phase` (in cycles); continuous for every wave, so no clicks.
double Oscillate(Wave wave, double phase, double softness);
double EnvelopeLevel(const Envelope& envelope, double t, double held);

/// Mixes the tone into `out`, growing it if needed. With `wrap` the tail that
/// passes the end continues at the start (for seamless loops) and `out` keeps its size.
void AddTone(Samples& out, const Tone& tone, bool wrap = false);

/// Adds `in` scaled by `gain` and delayed by `delay` samples (wrapping like AddTone).
void AddDelayed(Samples& out, const Samples& in, std::size_t delay, float gain, bool wrap = false);
/// Feedback echo: `repeats` copies, each `delaySeconds` later and `feedback` quieter.
void AddEcho(Samples& buffer, double delaySeconds, float feedback, int repeats);

/// Short fades at both ends so a one-shot starts and stops at silence.
void FadeEdges(Samples& buffer, double fadeInSeconds, double fadeOutSeconds);
/// Drops `buffer` to `seconds` long (or pads it with silence).
void Trim(Samples& buffer, double seconds);
float Peak(const Samples& buffer);
/// Scales so the loudest sample is exactly `peak`.
void ScaleToPeak(Samples& buffer, float peak);

}  // namespace SoundGen
