/*
 * Checks the filter cascade against results computed independently in double precision. The
 * helpers design a low pass as three sections of six values each, in the order b0, b1, b2, a0, a1,
 * a2, and derive the expected output from the coefficients rounded to float. The tests turn the
 * same set into a snapshot, load it and compare output samples in the time domain and for steady
 * sines. The remaining tests cover coefficient rounding, the skipped a0 slot, and what happens to
 * the filter state on load and clear.
 */
#include "engine/BiquadCascade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Low-pass section of the audio-EQ cookbook at 32 kHz, normalised; a0 is stored as given
    // (the cascade must never read it).
    void lowPassSection (double* s, double freq, double q, double storedA0)
    {
        // The corner as an angle per sample: 3000 Hz gives 0.1875 pi.
        const double w = 2.0 * pi * freq / 32000.0;
        const double alpha = std::sin (w) / (2.0 * q);
        // Dividing the other coefficients by a0 makes the leading denominator term 1, which is why
        // the stored a0 is not needed. The gain at 0 Hz is then 1, as b0 + b1 + b2 equals 1 + a1 +
        // a2.
        const double a0 = 1.0 + alpha;
        s[0] = (1.0 - std::cos (w)) / 2.0 / a0;
        s[1] = (1.0 - std::cos (w)) / a0;
        s[2] = s[0];
        s[3] = storedA0;
        s[4] = -2.0 * std::cos (w) / a0;
        s[5] = (1.0 - alpha) / a0;
    }

    // Sixth-order Butterworth low pass as three sections.
    VoicingSet butterworth (double freq, double storedA0)
    {
        VoicingSet set {};
        // These are 1 / (2 cos θ) for θ of 15, 45 and 75 degrees. Each section's gain at the
        // corner equals its q, and the product of the three is sqrt (0.5).
        const double qs[] = { 0.5176380902050415, 0.7071067811865476, 1.9318516525781366 };

        for (int i = 0; i < 3; ++i)
            lowPassSection (set.data() + 6 * i, freq, qs[i], storedA0);

        return set;
    }

    // The filter that should run: every coefficient rounded to single precision.
    double rounded (const VoicingSet& set, int index) { return (double) (float) set[(size_t) index]; }

    // Direct form I, section by section, on the rounded coefficients.
    std::vector<double> referenceResponse (const VoicingSet& set, std::vector<double> x)
    {
        // Each pass overwrites x with the section's output, which becomes the next section's
        // input.
        for (int s = 0; s < 3; ++s)
        {
            const double b0 = rounded (set, 6 * s), b1 = rounded (set, 6 * s + 1), b2 = rounded (set, 6 * s + 2);
            // Index 6 * s + 3 is passed over: it holds the stored a0.
            const double a1 = rounded (set, 6 * s + 4), a2 = rounded (set, 6 * s + 5);
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

            for (auto& v : x)
            {
                const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                // The older value of each pair must be saved before the newer one is replaced.
                x2 = x1; x1 = v; y2 = y1; y1 = y;
                v = y;
            }
        }

        return x;
    }

    std::complex<double> transfer (const VoicingSet& set, double freq)
    {
        // The delay of one sample as a point on the unit circle; the response of the chain is the
        // product of its sections' responses at that point.
        const auto z1 = std::polar (1.0, -2.0 * pi * freq / 32000.0);
        const auto z2 = z1 * z1;
        std::complex<double> h (1.0);

        for (int s = 0; s < 3; ++s)
            h *= (rounded (set, 6 * s) + rounded (set, 6 * s + 1) * z1 + rounded (set, 6 * s + 2) * z2)
               / (1.0 + rounded (set, 6 * s + 4) * z1 + rounded (set, 6 * s + 5) * z2);

        return h;
    }

    struct VoicingCase { double cornerHz; double storedA0; };
    // The last two entries put 2.5 and NaN in the a0 slot. Any use of that slot would change the
    // output, and a NaN there fails the impulse comparison, since no tolerance admits it.
    const VoicingCase voicings[] = { { 12000.0, 1.0 }, { 6000.0, 1.0 }, { 3000.0, 2.5 }, { 1500.0, std::nan ("") } };
}

TEST (BiquadCascade, ImpulseResponseMatchesDirectForm)
{
    for (const auto& v : voicings)
    {
        const auto set = butterworth (v.cornerHz, v.storedA0);
        BiquadCascade cascade;
        cascade.load (makeVoicingSnapshot (set));

        std::vector<double> impulse (600, 0.0);
        impulse[0] = 1.0;
        const auto expected = referenceResponse (set, impulse);

        // The tolerance is far below the rounding step of a float, so the cascade has to calculate
        // in double precision with coefficients rounded exactly as in the reference. ASSERT ends
        // the test at the first bad sample instead of reporting hundreds.
        for (size_t n = 0; n < impulse.size(); ++n)
            ASSERT_NEAR (cascade.process (impulse[n]), expected[n], 1.0e-13) << v.cornerHz << " Hz, sample " << n;
    }
}

TEST (BiquadCascade, SineResponseMatchesTransferFunction)
{
    for (const auto& v : voicings)
    {
        const auto set = butterworth (v.cornerHz, v.storedA0);

        // For the 12000 Hz voicing the last probe is 18000 Hz, above half the sample rate. The
        // comparison still holds, because the sampled sine and the transfer function use the same
        // angle w.
        for (double freq : { 100.0, 0.5 * v.cornerHz, v.cornerHz, 1.5 * v.cornerHz })
        {
            BiquadCascade cascade;
            cascade.load (makeVoicingSnapshot (set));
            const auto h = transfer (set, freq);
            const double w = 2.0 * pi * freq / 32000.0;

            // After the transient has died away the output is the sine scaled and shifted by H.
            double worst = 0.0;
            // Every sample must go through the cascade, although the first 8000 are not compared,
            // because they carry the state to its steady level.
            for (int n = 0; n < 16000; ++n)
            {
                const double y = cascade.process (std::sin (w * n));
                if (n >= 8000)
                    worst = std::max (worst, std::abs (y - std::abs (h) * std::sin (w * n + std::arg (h))));
            }

            EXPECT_LT (worst, 1.0e-9) << v.cornerHz << " Hz voicing at " << freq << " Hz";
        }

        // At the corner the gain is sqrt (0.5); the tolerance leaves room for the coefficients'
        // rounding to float.
        EXPECT_NEAR (std::abs (transfer (set, v.cornerHz)), std::sqrt (0.5), 1.0e-5);   // the design is what we think
    }
}

TEST (BiquadCascade, CalibrationValuesAreUsedInSinglePrecision)
{
    VoicingSet set {};
    for (size_t i = 0; i < set.size(); ++i)
        set[i] = 0.1 * (double) (i + 1) / 7.0;

    const auto snapshot = makeVoicingSnapshot (set);
    for (size_t i = 0; i < set.size(); ++i)
    {
        EXPECT_EQ (snapshot[i], (float) set[i]) << i;
        EXPECT_NE ((double) snapshot[i], set[i]) << i;   // the values were chosen not to be floats
    }

    BiquadCascade cascade;
    cascade.load (snapshot);
    // Index 3, the stored a0, is left out, so a1 and a2 come from indices 4 and 5.
    const double expected[] = { (float) set[1], (float) set[2], (float) set[4], (float) set[5] };
    const double loaded[] = { cascade.sections[0].b1, cascade.sections[0].b2, cascade.sections[0].a1, cascade.sections[0].a2 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (loaded[i], expected[i]) << i;

    // Index 12 is 6 * 2, the first value of the third section, which checks the step between
    // sections.
    EXPECT_EQ (cascade.sections[2].b0, (double) (float) set[12]);

    // One calibration section loaded straight from the table: rounded too, a0 skipped.
    const double section[6] = { 0.1, 0.2, 0.3, 99.0, 0.4, 0.7 };
    BiquadSection biquad;
    biquad.setFromSection (section);
    EXPECT_EQ (biquad.b0, (double) 0.1f);
    EXPECT_EQ (biquad.b1, (double) 0.2f);
    EXPECT_EQ (biquad.b2, (double) 0.3f);
    EXPECT_EQ (biquad.a1, (double) 0.4f);
    EXPECT_EQ (biquad.a2, (double) 0.7f);
    // With no earlier input in the state, the first output for a unit impulse is b0 alone.
    EXPECT_EQ (biquad.process (1.0), (double) 0.1f);
}

TEST (BiquadCascade, StatesSurviveLoadingAndClearKeepsCoefficients)
{
    BiquadCascade cascade;
    for (double x : { 0.5, -0.25, 3.0 })
        EXPECT_EQ (cascade.process (x), x);   // identity until loaded

    const auto low = makeVoicingSnapshot (butterworth (3000.0, 1.0));
    const auto high = makeVoicingSnapshot (butterworth (12000.0, 1.0));
    cascade.load (low);
    // A run of ones fills the state, so that the comparison below has something to preserve.
    for (int n = 0; n < 50; ++n)
        cascade.process (1.0);

    // Loading a new voicing mid-stream keeps the state: no jump back to a cleared filter.
    BiquadCascade twin = cascade;
    // twin was copied before this load and keeps the earlier state for comparison.
    cascade.load (high);
    for (size_t i = 0; i < twin.sections.size(); ++i)
    {
        EXPECT_EQ (cascade.sections[i].z1, twin.sections[i].z1);
        EXPECT_EQ (cascade.sections[i].z2, twin.sections[i].z2);
        // Without this check, two cleared states would also pass as equal.
        EXPECT_NE (cascade.sections[i].z1, 0.0);
    }

    cascade.clear();
    BiquadCascade fresh;
    // The reference has the same coefficients and has processed nothing, so exact equality
    // requires clear to zero the state and leave the loaded coefficients in place.
    fresh.load (high);
    for (int n = 0; n < 20; ++n)
    {
        // After the impulse the input is zero, so the later outputs come from the state alone.
        const double x = n == 0 ? 1.0 : 0.0;
        EXPECT_EQ (cascade.process (x), fresh.process (x)) << n;
    }
}
