/*
 * Checks where sections sit in the flat array of calibration values, and that an identity table
 * leaves samples unchanged.
 */
#include "engine/CalibrationTable.h"

#include <gtest/gtest.h>

TEST (CalibrationTableLayout, SectionsAndVoicingSetsSitWhereTheLayoutSays)
{
    CalibrationTable t;
    // Each value equals its own index, so a section's first element reads six times its number:
    // section 12 starts at 72.
    for (size_t i = 0; i < t.values.size(); ++i)
        t.values[i] = (double) i;

    EXPECT_EQ (t.section (12)[0], 72.0);                      // record filter
    EXPECT_EQ (t.section (13)[0], 78.0);                      // playback filter
    EXPECT_EQ (t.recordMultiplySection (0)[0], 84.0);
    EXPECT_EQ (t.recordMultiplySection (3)[5], 107.0);

    for (int v = 0; v < 4; ++v)
    {
        const auto set = t.voicingSet (v);
        EXPECT_EQ (set.front(), 18.0 * v);
        EXPECT_EQ (set.back(), 18.0 * v + 17.0);
    }

    struct Case { int multiply; int index; };
    // The multiplies 3 and 0 have no voicing set of their own and fall back to index 0, the set
    // for 1.
    for (auto c : { Case { 1, 0 }, Case { 2, 1 }, Case { 4, 2 }, Case { 8, 3 }, Case { 3, 0 }, Case { 0, 0 } })
        EXPECT_EQ (voicingIndexForMultiply (c.multiply), c.index) << c.multiply;
}

TEST (CalibrationTableLayout, IdentityPassesEverySectionThrough)
{
    const auto t = CalibrationTable::identity();
    BiquadCascade cascade;
    cascade.load (makeVoicingSnapshot (t.voicingSet (2)));

    BiquadSection record;
    record.setFromSection (t.section (CalibrationTable::recordSection));

    for (double x : { 1.0, -0.5, 0.25, 0.0 })
        EXPECT_EQ (record.process (cascade.process (x)), x);
}
