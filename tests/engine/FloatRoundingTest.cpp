#include <gtest/gtest.h>

namespace
{
    struct Pair
    {
        double first = 0.0, second = 0.0;
    };

    // Two values rounded to single precision and kept in double members: the shape a vectorizer
    // that drops the float step would pack into one vector operation.
    [[gnu::noinline]] Pair roundedPair (const Pair& in, double scale)
    {
        Pair out;
        out.first = (double) (float) (in.first * scale);
        out.second = (double) (float) (in.second * scale);
        return out;
    }
}

// The coefficient tables and the typed values depend on every cast to float rounding, in every
// build (plain, sanitizers) of the project's code.
TEST (FloatRounding, CastsToFloatRoundEvenWhereTheCompilerVectorises)
{
    volatile double a = 0.7157374123456789, b = 1.4314748123456, scale = 1.0000000123;
    const auto out = roundedPair ({ a, b }, scale);

    EXPECT_EQ (out.first, 0.71573740243911743);
    EXPECT_EQ (out.second, 1.4314748048782349);
}
