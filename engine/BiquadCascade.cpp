#include "engine/BiquadCascade.h"

VoicingSnapshot makeVoicingSnapshot (const VoicingSet& set) noexcept
{
    VoicingSnapshot snapshot {};

    for (size_t i = 0; i < set.size(); ++i)
        snapshot[i] = (float) set[i];   // round to nearest, as every calibration value is used

    return snapshot;
}
