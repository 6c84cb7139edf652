/*
 * Renders a list of engine set-ups to audio and hands each result to a checker that knows it by
 * name. A scenario pairs a set-up function, run once on a newly built engine, with an optional
 * hook that moves parameters while the audio runs. Rendering builds the driver, applies the
 * set-up, feeds it the same synthetic stereo signal and interleaves what comes out. Since no
 * engine is shared between scenarios, their order in the list does not affect the results.
 */
#include "engine/DelayEngine.h"
#include "support/EngineDriver.h"
#include "support/OutputRecording.h"
#include "support/Wavelet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using testsupport::EngineDriver;
using testsupport::EngineOutput;

// The engine's output in a set of fixed scenarios, compared sample by sample with recordings made
// before the engine was tuned for speed: every change to the signal code must stay within
// -120 dBFS of them (and bit-identical where its arithmetic did not change).
namespace
{
    // Length of the input at any rate: 7200 samples at 48 kHz. The automation ramp of recircA
    // divides by it, and the hooks' latest events, at samples 6144 and 5632, have to fall before
    // the end, so a new value changes what the recordings must contain.
    constexpr double seconds = 0.15;

    // A stereo test signal that reaches every part of the engine: tones, a noise burst, pulses
    // and a loud passage that drives the output stage into saturation.
    std::vector<double> testSignal (double rate, int channel)
    {
        const auto length = (size_t) std::lround (seconds * rate);
        std::vector<double> x (length, 0.0);
        // The fixed seed makes the burst repeatable from run to run, and adding the channel starts
        // left and right from different values.
        uint64_t noise = 0x5eed1234u + (uint64_t) channel;

        for (size_t i = 0; i < length; ++i)
        {
            const double t = (double) i / rate;
            const double tone = channel == 0 ? 220.0 : 330.0;
            // The decay takes the tone from 0.25 to about 0.10 by the end, since exp(-0.9) is
            // about 0.41.
            x[i] = 0.25 * std::sin (2.0 * 3.14159265358979323846 * tone * t) * std::exp (-6.0 * t);

            if (t > 0.005 && t < 0.02)
                x[i] += 0.2 * ConverterModel::nextTriangular (noise);

            // An amplitude of 1.6 goes beyond full scale by itself, before the tone is added.
            if (t > 0.09 && t < 0.11)
                x[i] += 1.6 * std::sin (2.0 * 3.14159265358979323846 * 97.0 * t);
        }

        testsupport::addWavelet (x, 0.035 * rate, rate, 0.8, 3000.0, 0.0004);
        // The pulse comes 10 ms later on the right: at 48 kHz, sample 6000 on the left and 6480 on
        // the right.
        testsupport::addWavelet (x, (0.125 + 0.01 * channel) * rate, rate, 0.5, 1200.0, 0.001);
        return x;
    }

    // Short delays with feedback, so that a quarter of a second holds many repeats.
    void shortDelays (EngineParams& p)
    {
        p.ramMode = 0;
        p.delayAStep = 20;   // 20 ms
        p.delayBStep = 28;   // 37 ms
        p.recircA = 0.7f;
        p.recircB = 0.6f;
        p.rolloffA = 8000.0f;
        p.rolloffB = 5000.0f;
        p.lowCutA = 80.0f;
        p.lowCutB = 150.0f;
    }

    // The scenarios are filled in by position, so the order of these fields matters.
    struct Scenario
    {
        std::string name;
        double rate = 48000.0;
        int block = 512;
        bool echoBus = false;
        // Called without a check for emptiness, so a scenario that changes nothing still needs an
        // empty lambda, as "defaults" has.
        std::function<void (DelayEngine&)> setUp;
        EngineDriver::BlockHook hook;
        bool sidechain = false;
    };

    void withAlgorithm (std::vector<Scenario>& list, int algorithm)
    {
        // The number is captured by value because the lambda runs during rendering, long after
        // this call has returned.
        list.push_back ({ "algorithm-" + std::to_string (algorithm), 48000.0, 512, false,
                          [algorithm] (DelayEngine& e) { shortDelays (e.params); e.params.algorithm = algorithm; } });
    }

    std::vector<Scenario> scenarios()
    {
        std::vector<Scenario> list;
        list.push_back ({ "defaults", 48000.0, 512, false, [] (DelayEngine&) {} });

        for (int algorithm = 0; algorithm <= 5; ++algorithm)
            withAlgorithm (list, algorithm);

        const auto hardware = [] (DelayEngine& e)
        {
            shortDelays (e.params);
            e.params.emulation = 0;
            e.params.multiply = 2;
            // Has to follow shortDelays, which sets recircA to 0.7.
            e.params.recircA = 0.85f;
        };

        // The rate is part of the name because each name selects its own recording.
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
            list.push_back ({ "hardware-" + std::to_string ((int) rate), rate, 512, false, hardware });

        // The smaller blocks have recordings of their own, so they are not compared directly with
        // the 512-sample run.
        list.push_back ({ "hardware-48000-block-64", 48000.0, 64, false, hardware });
        list.push_back ({ "hardware-48000-block-37", 48000.0, 37, false, hardware });

        const auto hardwareLfo = [] (DelayEngine& e)
        {
            shortDelays (e.params);
            e.params.emulation = 0;
            e.params.lfoDepth = 0.8f;
            e.params.lfoRate = 6.0f;
            e.params.lfoShape = 1;
        };

        list.push_back ({ "hardware-lfo-48000", 48000.0, 512, false, hardwareLfo });
        list.push_back ({ "hardware-lfo-96000", 96000.0, 512, false, hardwareLfo });

        list.push_back ({ "modern-lfo-square", 48000.0, 512, false, [] (DelayEngine& e)
        {
            shortDelays (e.params);
            e.params.lfoDepth = 0.5f;
            e.params.lfoRate = 9.0f;
            e.params.lfoShape = 2;
        } });

        // The LFO and the delays synced to a running transport, with grid boundaries in the blocks.
        list.push_back ({ "lfo-sync", 48000.0, 512, false, [] (DelayEngine& e)
        {
            shortDelays (e.params);
            e.params.lfoSync = 1;
            e.params.lfoShape = 3;
            e.params.lfoDepth = 0.6f;
            e.params.lfoRateNormalised = 0.8f;
            e.params.delaySync = 1;
            // Replaces the step of 20 from shortDelays; delay B keeps its step of 28.
            e.params.delayAStep = 3;
            e.params.isPlaying = 1;
            e.params.bpm = 133.0;
            // At 133 bpm the 0.15 s last about 0.33 beats, so a transport running from 0.37 to
            // 0.70 crosses the 0.125 grid at 0.375, 0.5 and 0.625.
            e.params.ppqPosition = 0.37;
            e.params.gridBeats = 0.125;
        } });

        // An imported loop held in the memory, with the pad voice fired, pitched and reversed.
        list.push_back ({ "hold-and-pad", 48000.0, 512, false, [] (DelayEngine& e)
        {
            std::vector<double> loop (3000, 0.0);
            for (size_t i = 0; i < loop.size(); ++i)
                loop[i] = 0.3 * std::sin (0.02 * (double) i);
            testsupport::addWavelet (loop, 700.0, 32000.0, 0.6, 2000.0, 0.0005);
            const std::vector<float> samples (loop.begin(), loop.end());
            // The samples live only until this lambda returns, so the pointer is good just for the
            // set-up.
            e.loadLoop (samples.data(), (int) samples.size(), (int) samples.size(), 0, 1);

            shortDelays (e.params);
            e.params.hold = 1;
            e.params.triggerSend = 1;
        },
        [] (long long at, EngineParams& p)
        {
            // The test is for equality, so both positions must be block starts: 1024 and 4096 are
            // 2 and 8 blocks of 512. With a block of 37 neither would be hit.
            p.triggerFire = (at == 1024 || at == 4096) ? 1 : 0;
            p.pitch = at >= 3072 ? 5.0f : 0.0f;
            p.reverse = at >= 5120 ? 1 : 0;
            p.trimEnd = at >= 6144 ? 0.6f : 1.0f;
        } });

        list.push_back ({ "separate-outputs", 48000.0, 512, true, [] (DelayEngine& e)
        {
            shortDelays (e.params);
            e.params.emulation = 0;
            e.params.echoBusEnabled = 1;
            e.params.panA = -0.3f;
            e.params.panB = 0.6f;
        } });

        // Controls moving while the audio plays: ramps, linked pairs, a jump.
        list.push_back ({ "automation", 48000.0, 256, false, [] (DelayEngine& e) { shortDelays (e.params); },
        [] (long long at, EngineParams& p)
        {
            const double t = (double) at / 48000.0;
            // Climbs from 0.3 towards 0.8 in steps, one for each hook call: 256 samples add about
            // 0.018.
            p.recircA = (float) (0.3 + 0.5 * t / seconds);
            p.recircB = p.recircA;
            p.rolloffA = p.rolloffB = (float) (12000.0 - 30000.0 * t);
            p.outMixA = p.outMixB = (float) (0.8 - t);
            p.panA = (float) (-1.0 + 4.0 * t);
            p.adjust = at >= 2048 ? 12.0f : 0.0f;
            p.lowCutA = at >= 4608 ? 400.0f : 80.0f;
            p.multiply = at >= 3584 ? 4 : 1;
            // Set for the one block starting at 5632, which is 22 blocks of 256, and cleared again
            // by the next call. The master level drops in that same block.
            p.paramJump = p.paramJumpStart = (at == 5632) ? 1 : 0;
            p.outMixMaster = at >= 5632 ? 0.7f : 1.0f;
        } });

        list.push_back ({ "sidechain", 48000.0, 512, false, [] (DelayEngine& e)
        {
            shortDelays (e.params);
            e.params.sidechainEnable = 1;
            e.params.inMixAux = 0.6f;
            e.params.outMixAux = 0.4f;
            e.params.inGain20dB = 1;
            // The empty braces after this set-up stand for the hook, so that the final true lands
            // on the sidechain flag.
            e.params.inMixIn = 0.2f;
        }, {}, true });

        return list;
    }

    // The scenario's output channels, interleaved: the main pair, then the Echo pair when it is used.
    std::vector<double> render (const Scenario& scenario)
    {
        EngineDriver driver (scenario.rate, scenario.block, false, scenario.echoBus);
        scenario.setUp (*driver.engine);

        const auto left = testSignal (scenario.rate, 0);
        const auto right = testSignal (scenario.rate, 1);
        std::vector<double> aux;

        // The AUX input is the right channel backwards at half level, so its first sample is half
        // of the right channel's last one.
        if (scenario.sidechain)
            for (size_t i = 0; i < left.size(); ++i)
                aux.push_back (0.5 * right[left.size() - 1 - i]);

        EngineOutput out;
        driver.run (left, right, out, scenario.block, scenario.hook, scenario.sidechain ? &aux : nullptr);

        std::vector<double> interleaved;

        // The left output's length governs the loop, so the other outputs in use must be at least
        // as long.
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            interleaved.push_back (out.left[i]);
            interleaved.push_back (out.right[i]);

            if (scenario.echoBus)
            {
                interleaved.push_back (out.echoLeft[i]);
                interleaved.push_back (out.echoRight[i]);
            }
        }

        return interleaved;
    }

    std::string recordingPath (const std::string& name)
    {
        return testsupport::recordingsFolder() + "/engine-" + name + ".rec";
    }
}

TEST (DelayEngineRecordings, OutputMatchesTheRecordings)
{
    for (const auto& scenario : scenarios())
    {
        // Must agree with the interleaving in render: four values per sample with the Echo pair,
        // otherwise two.
        const int channels = scenario.echoBus ? 4 : 2;
        testsupport::checkAgainstRecording (scenario.name, recordingPath (scenario.name), channels,
                                            [&] { return render (scenario); });
    }
}
