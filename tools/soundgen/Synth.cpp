/*
 * Makes and shapes sample buffers for the clips. A tone is an oscillator times an envelope, mixed
 * into a buffer by addition, so voices can overlap; echoes are delayed copies mixed in the same
 * way. With wrap set, whatever passes the end lands at the start of a buffer the caller has
 * already sized, which is how a loop gets its seamless tail. Trimming, fading and scaling finish a
 * clip.
 */
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SoundGen {

std::size_t ToSamples(double seconds) {
    return seconds <= 0 ? 0 : static_cast<std::size_t>(std::lround(seconds * SAMPLE_RATE));
}

// Note 69 is 440 Hz and 12 notes double the pitch, so 81 gives 880 Hz.
double NoteHz(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

// Phase counts cycles, not radians. Dividing by tanh(softness) keeps the square's peaks at 1 for
// any non-zero softness; larger values give steeper sides.
double Oscillate(Wave wave, double phase, double softness) {
    const double s = std::sin(2.0 * std::numbers::pi * phase);
    switch (wave) {
        case Wave::Sine: return s;
        case Wave::Triangle: return 2.0 / std::numbers::pi * std::asin(s);
        case Wave::Square: return std::tanh(softness * s) / std::tanh(softness);
    }
    return s;
}

double EnvelopeLevel(const Envelope& e, double t, double held) {
    if (t < 0) return 0;
    // A sine-shaped attack avoids the corner a linear ramp leaves at its top.
    auto rise = [&](double at) {
        if (e.attack <= 0 || at >= e.attack) return 1.0;
        const double x = std::sin(0.5 * std::numbers::pi * at / e.attack);
        return x * x;
    };
    auto body = [&](double at) {
        const double past = std::max(0.0, at - e.attack);
        // The decay is a time constant, not a duration: with decay 0.2 and sustain 0.6, the level
        // 0.2 s after the attack is 0.6 + 0.4 * 0.368 = 0.747. With decay 0 the attack rises only
        // to the sustain level.
        const double fall = e.decay > 0 ? std::exp(-past / e.decay) : 0.0;
        return rise(at) * (e.sustain + (1.0 - e.sustain) * fall);
    };
    if (t <= held) return body(t);
    const double r = t - held;
    if (e.release <= 0 || r >= e.release) return 0;
    // Starts from the level reached at the end of the hold, so a note released during its attack
    // doesn't jump.
    return body(held) * 0.5 * (1.0 + std::cos(std::numbers::pi * r / e.release));
}

void AddTone(Samples& out, const Tone& tone, bool wrap) {
    const std::size_t first = ToSamples(tone.start);
    const std::size_t count = ToSamples(tone.length + tone.envelope.release);
    if (!wrap && out.size() < first + count) out.resize(first + count, 0.0f);
    if (out.empty()) return;
    const double ratio = tone.endHz > 0 ? tone.endHz / tone.hz : 1.0;
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        double hz = tone.hz;
        // Glides by equal ratios, which sound like even pitch steps: from 950 to 380 Hz the
        // midpoint is about 601 Hz, not 665. After tone.length the pitch stays at endHz through
        // the release.
        if (tone.endHz > 0) hz *= std::pow(ratio, std::min(1.0, tone.length > 0 ? t / tone.length : 1.0));
        if (tone.vibratoDepth > 0)
            hz *= 1.0 + tone.vibratoDepth * std::sin(2.0 * std::numbers::pi * tone.vibratoHz * t);
        const double v =
            tone.gain * EnvelopeLevel(tone.envelope, t, tone.length) * Oscillate(tone.wave, phase, tone.softness);
        out[(first + i) % out.size()] += static_cast<float>(v);
        // Adding up the phase per sample keeps the wave continuous while hz changes; computing it
        // as hz * t would make glides and vibrato go wrong.
        phase += hz / SAMPLE_RATE;
        phase -= std::floor(phase);
    }
}

void AddDelayed(Samples& out, const Samples& in, std::size_t delay, float gain, bool wrap) {
    if (!wrap && out.size() < in.size() + delay) out.resize(in.size() + delay, 0.0f);
    if (out.empty()) return;
    for (std::size_t i = 0; i < in.size(); ++i) out[(i + delay) % out.size()] += gain * in[i];
}

void AddEcho(Samples& buffer, double delaySeconds, float feedback, int repeats) {
    // Repeats are taken from this copy, because the buffer grows and already holds earlier echoes.
    // Feedback 0.3 with two repeats gives gains of 0.3 and 0.09.
    const Samples dry = buffer;
    float gain = 1.0f;
    for (int k = 1; k <= repeats; ++k) {
        gain *= feedback;
        AddDelayed(buffer, dry, ToSamples(delaySeconds * k), gain);
    }
}

void FadeEdges(Samples& buffer, double fadeInSeconds, double fadeOutSeconds) {
    const std::size_t n = buffer.size();
    const std::size_t in = std::min(n, ToSamples(fadeInSeconds));
    const std::size_t out = std::min(n, ToSamples(fadeOutSeconds));
    for (std::size_t i = 0; i < in; ++i) buffer[i] *= static_cast<float>(i) / static_cast<float>(in);
    // The very last sample is multiplied by 0, as is the first one above. Call this after Trim,
    // which would otherwise cut the faded end off.
    for (std::size_t i = 0; i < out; ++i) buffer[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

void Trim(Samples& buffer, double seconds) { buffer.resize(ToSamples(seconds), 0.0f); }

float Peak(const Samples& buffer) {
    float peak = 0;
    for (float v : buffer) peak = std::max(peak, std::fabs(v));
    return peak;
}

void ScaleToPeak(Samples& buffer, float peak) {
    const float current = Peak(buffer);
    // Silence stays as it is, avoiding a division by zero.
    if (current <= 0) return;
    for (float& v : buffer) v *= peak / current;
}

}  // namespace SoundGen
