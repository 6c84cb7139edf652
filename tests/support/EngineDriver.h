#pragma once

#include "engine/CalibrationTable.h"
#include "engine/DelayEngine.h"
#include "support/Wavelet.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Drives a DelayEngine the way the render routine does: a stereo main bus (plus an optional
// two-channel Echo bus after it) in host blocks, with a hook to change the parameters before
// each block. The engine is large, so it lives on the heap.
namespace testsupport
{
    struct EngineOutput
    {
        std::vector<double> left, right, echoLeft, echoRight;
    };

    class EngineDriver
    {
    public:
        // hook (sampleIndex, params): called before each block with the block's first sample.
        using BlockHook = std::function<void (long long, EngineParams&)>;

        EngineDriver (double rate, int maxBlock, bool identityCalibration = true, bool echoBus = false)
            : engine (std::make_unique<DelayEngine>()),
              buffer (echoBus ? 4 : 2, std::max (maxBlock, 1)),
              sampleRate (rate),
              blockSize (std::max (maxBlock, 1)),
              withEcho (echoBus)
        {
            if (identityCalibration)
                engine->setCalibration (CalibrationTable::identity());

            engine->prepare (rate, blockSize);
            setEcho (echoBus);
        }

        void setEcho (bool separate)
        {
            engine->params.echoFirstChannel = withEcho ? 2 : -1;
            engine->params.echoNumChannels = withEcho ? 2 : 0;
            engine->params.echoBusEnabled = (withEcho && separate) ? 1 : 0;
        }

        // Runs left/right (right empty: the same as left) through the engine in blocks of at
        // most `block` samples (0: the prepared size); appends the outputs.
        void run (const std::vector<double>& left, const std::vector<double>& right, EngineOutput& out,
                  int block = 0, const BlockHook& hook = {}, const std::vector<double>* aux = nullptr)
        {
            const int step = block > 0 ? std::min (block, blockSize) : blockSize;
            const auto total = (long long) left.size();

            for (long long start = 0; start < total; start += step)
            {
                const int n = (int) std::min ((long long) step, total - start);

                if (hook)
                    hook (position, engine->params);

                for (int i = 0; i < n; ++i)
                {
                    const auto k = (size_t) (start + i);
                    buffer.setSample (0, i, left[k]);
                    buffer.setSample (1, i, right.empty() ? left[k] : right[k]);

                    if (withEcho)
                    {
                        buffer.setSample (2, i, 0.0);
                        buffer.setSample (3, i, 0.0);
                    }
                }

                const double* auxPointer = aux != nullptr ? aux->data() + start : nullptr;
                engine->process (buffer, auxPointer, nullptr, n, 2);

                if (engine->params.isPlaying)
                    engine->params.ppqPosition += n / sampleRate * engine->params.bpm / 60.0;

                engine->params.triggerFire = 0;

                for (int i = 0; i < n; ++i)
                {
                    out.left.push_back (buffer.getSample (0, i));
                    out.right.push_back (buffer.getSample (1, i));

                    if (withEcho)
                    {
                        out.echoLeft.push_back (buffer.getSample (2, i));
                        out.echoRight.push_back (buffer.getSample (3, i));
                    }
                }

                position += n;
            }
        }

        EngineOutput run (const std::vector<double>& input, int block = 0, const BlockHook& hook = {})
        {
            EngineOutput out;
            run (input, {}, out, block, hook);
            return out;
        }

        // Silence for the given number of samples, outputs discarded.
        void idle (long long samples, int block = 0)
        {
            const std::vector<double> zeros ((size_t) std::min (samples, (long long) 1 << 20), 0.0);

            for (long long done = 0; done < samples;)
            {
                const auto n = std::min (samples - done, (long long) zeros.size());
                std::vector<double> part (zeros.begin(), zeros.begin() + (std::ptrdiff_t) n);
                EngineOutput out;
                run (part, {}, out, block);
                done += n;
            }
        }

        EngineParams& params() noexcept { return engine->params; }

        std::unique_ptr<DelayEngine> engine;
        juce::AudioBuffer<double> buffer;
        double sampleRate;
        int blockSize;
        bool withEcho;
        long long position = 0;
    };

    inline bool isSubnormal (double x) noexcept
    {
        return x != 0.0 && std::fpclassify (x) == FP_SUBNORMAL;
    }
}
