#pragma once

#include "engine/CalibrationTable.h"
#include "engine/DelayCore.h"

#include <memory>
#include <vector>

// Drives a DelayCore the way the engine does: one prepareBlock with every per-sample input, then
// one tick. Defaults are neutral: no feedback, roll-off at its highest corner (20 kHz), low cut off.
namespace testsupport
{
    struct CoreSettings : DelayCore::Controls
    {
        CoreSettings() noexcept
        {
            delayA = 100.0;
            delayB = 150.0;
        }

        void applyTo (DelayCore& core) const noexcept { core.prepareBlock (*this); }
    };

    struct TapOutputs
    {
        std::vector<double> a, b;
    };

    // The core is large (its read kernels alone are 32 KiB), so it lives on the heap.
    inline std::unique_ptr<DelayCore> makePreparedCore (bool hardware = false)
    {
        auto core = std::make_unique<DelayCore>();
        core->setCalibration (CalibrationTable::identity());
        core->prepare();
        core->hardware = hardware;
        return core;
    }

    // Runs one tick per input sample with fixed settings, appending the tap outputs.
    inline void run (DelayCore& core, const CoreSettings& settings, const std::vector<double>& input,
                     TapOutputs& out)
    {
        for (const double x : input)
        {
            settings.applyTo (core);
            double a = 0.0, b = 0.0;
            core.tick (x, a, b);
            out.a.push_back (a);
            out.b.push_back (b);
        }
    }

    inline TapOutputs run (DelayCore& core, const CoreSettings& settings, const std::vector<double>& input)
    {
        TapOutputs out;
        run (core, settings, input, out);
        return out;
    }
}
