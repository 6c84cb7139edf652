#pragma once

#include "engine/DoublePair.h"

#include <array>
#include <cmath>
#include <limits>
#include <cstdint>
#include <immintrin.h>
#include <type_traits>

// The per-sample solve of the hysteresis model (HysteresisModel.h), written once for any number of
// lanes side by side: the two channels of one model in an SSE2 register (PairOps), or the two
// channels of two models in one AVX2 register (QuadOps, inlined into a function compiled for AVX2;
// see WideVectors.h). Every lane runs the same operations in the same order, and a lane never
// reads another, so a lane's results are the same in every form.
//
// The model's trapezoidal step t + D M(t) = o is solved in the curve's own unit, b = t / scale,
// with D / (coupling * scale) folded into the curve's pieces and the plays' weights: the solve
// finds b + V(b) = o / scale, where V is the scaled magnetisation and W = V' its slope. The
// output, the state's rate of change, comes from the linearised V at the solution (as the model
// defines it), and the next sample starts from the tangent there. One division per Newton step:
// its reciprocal 1 / (1 + W) also sets the next sample's start.
namespace hysteresissolve
{
    constexpr int numPlays = 4;
    constexpr int numPieces = 8;     // the seven knot intervals below 1.58 T, then vacuum permeability
    constexpr int maxNewtonSteps = 8;

    constexpr double pieceKnots[numPieces - 1] { 0.025, 0.3, 0.75, 1.1, 1.3, 1.45, 1.58 };   // the upper knots
    constexpr double playWidths[numPlays] { 0.04, 0.12, 0.3, 0.6 };

    // One piece of the scaled curve in powers of z = |b| - knot: V = sign (b) (a0 + a1 z + a2 z^2
    // + a3 z^3), and the Newton step's denominator 1 + W = den0 + w1 z + w2 z^2. Beside them the
    // open interval below < |b| < above that holds exactly the |b| piecesPassed puts on this piece
    // (the knots' own sides taken by the next double; an infinite |b| is on none), so that one
    // test tells whether a guessed piece is the right one. Two cache lines.
    struct alignas (64) Piece
    {
        double knot = 0.0, a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, den0 = 1.0, w1 = 0.0, w2 = 0.0;
        double below = 0.0, above = 0.0;
    };

    static_assert (sizeof (Piece) == 128);

    // The bounds of piece i (as piecesPassed counts: a knot below 1.58 belongs to the piece it
    // ends, 1.58 to the one it starts).
    inline void setPieceBounds (Piece& piece, int i) noexcept
    {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        const int last = numPieces - 1;
        piece.below = i == 0 ? -infinity
                    : i == last ? std::nextafter (pieceKnots[last - 1], -infinity)
                    : pieceKnots[i - 1];
        piece.above = i == last ? infinity
                    : i == last - 1 ? pieceKnots[i]
                    : std::nextafter (pieceKnots[i], infinity);
    }

    // What one channel's solve is made of: its curve, and (in ChannelPairConstants, beside the
    // other channel's) its plays' scaled weights (a play at distance y adds y (alpha - beta y^2)
    // to V and, while it moves, alpha - tau y^2 to W) and the constants from its input to its
    // output.
    struct ChannelConstants
    {
        std::array<Piece, numPieces> pieces {};
    };

    // Two channels' constants side by side (channel 0 in lane 0), as the paired forms load them.
    struct ChannelPairConstants
    {
        std::array<DoublePair, numPlays> playAlpha {}, playBeta {}, playTau {};
        DoublePair inputToDrive {};   // input sample to the drive term in b
        DoublePair tolerance {};      // of a Newton step, in b
        DoublePair outputScale {};    // from the rate term to the output sample
        DoublePair restartB {};       // the state at zero magnetisation
        DoublePair silence {};        // outputs below it are flushed to zero
    };

    //==============================================================================
    // The lane operations of the two forms; each gives exactly what the other gives lane by lane.
    struct PairOps
    {
        using V = DoublePair;
        using Mask = PairMask;
        static constexpr int count = 2;
        static constexpr bool playsTwoToARegister = false;

        static V splat (double x) noexcept                  { return ::splat (x); }
        static V abs (V x) noexcept                         { return absOfLanes (x); }
        static V lesser (V a, V b) noexcept                 { return lesserOfLanes (a, b); }   // a < b ? a : b
        static V greater (V a, V b) noexcept                { return greaterOfLanes (a, b); }  // a > b ? a : b
        static V masked (Mask m, V x) noexcept              { return maskLanes (m, x); }
        static V select (Mask m, V a, V b) noexcept         { return selectLanes (m, a, b); }
        static bool any (Mask m) noexcept                   { return laneBits (m) != 0; }
        static bool all (Mask m) noexcept                   { return laneBits (m) == 3; }
        static bool same (Mask a, Mask b) noexcept          { return laneBits ((Mask) (a == b)) == 3; }

        static V fromLanes (const double (&v)[count]) noexcept   { return V { v[0], v[1] }; }

        // The lanes as pairs of channels (left, right), and pair i of them back.
        static constexpr int pairCount = 1;
        static V fromPairs (const DoublePair (&p)[pairCount]) noexcept   { return p[0]; }
        static DoublePair pairOf (V v, int) noexcept                     { return v; }

        static V gather (const Piece* const (&p)[count], double Piece::* field) noexcept
        {
            return V { p[0]->*field, p[1]->*field };
        }
    };

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"   // always inlined: the 32-byte values never cross a call
    typedef double DoubleQuad __attribute__ ((vector_size (32)));
    typedef int64_t QuadMask __attribute__ ((vector_size (32)));

    // Plain vector code, so that it can be inlined into a function compiled for AVX2, where it
    // becomes the 256-bit instructions (the comparisons' selects are MINPD's and MAXPD's rules).
    struct QuadOps
    {
        using V = DoubleQuad;
        using Mask = QuadMask;
        static constexpr int count = 4;
        static constexpr bool playsTwoToARegister = false;

        // A broadcast (GCC builds a list of four by a lane move that valgrind cannot decode).
        static V splat (double x) noexcept                  { return __builtin_shuffle (V { x }, Mask {}); }
        static V abs (V x) noexcept                         { return (V) ((Mask) x & ~(Mask) splat (-0.0)); }
        // MINPD and MAXPD are exactly a < b ? a : b and a > b ? a : b; spelt so, GCC may pick a
        // comparison and a blend, which is longer on the solve's chain.
        [[gnu::target ("avx2")]] static V lesser (V a, V b) noexcept    { return (V) _mm256_min_pd ((__m256d) a, (__m256d) b); }
        [[gnu::target ("avx2")]] static V greater (V a, V b) noexcept   { return (V) _mm256_max_pd ((__m256d) a, (__m256d) b); }
        static V masked (Mask m, V x) noexcept              { return (V) ((Mask) x & m); }
        static V select (Mask m, V a, V b) noexcept         { return (V) (((Mask) a & m) | ((Mask) b & ~m)); }
        // A mask's lanes are all ones or all zeros: their sign bits tell them, in one instruction.
        [[gnu::target ("avx2")]] static bool any (Mask m) noexcept   { return _mm256_movemask_pd ((__m256d) m) != 0; }
        [[gnu::target ("avx2")]] static bool all (Mask m) noexcept   { return _mm256_movemask_pd ((__m256d) m) == 15; }
        [[gnu::target ("avx2")]] static bool same (Mask a, Mask b) noexcept   { return all (a == b); }

        static V fromLanes (const double (&v)[count]) noexcept   { return V { v[0], v[1], v[2], v[3] }; }

        static constexpr int pairCount = 2;
        static V fromPairs (const DoublePair (&p)[pairCount]) noexcept   { return __builtin_shufflevector (p[0], p[1], 0, 1, 2, 3); }
        static DoublePair pairOf (V v, int pair) noexcept
        {
            return pair == 0 ? __builtin_shufflevector (v, v, 0, 1) : __builtin_shufflevector (v, v, 2, 3);
        }

        static V gather (const Piece* const (&p)[count], double Piece::* field) noexcept
        {
            return V { p[0]->*field, p[1]->*field, p[2]->*field, p[3]->*field };
        }
    };

    // The pair form in a 256-bit register, for a function compiled for AVX2: both halves hold the
    // two channels and run the same operations, so that the four plays go two to a register (plays
    // 0 and 2 in one, 1 and 3 in the other, each half a pair of channels) with no lane moves
    // between the solve and its plays. Every play runs the pair form's operations, and the plays'
    // sums add in the same order; the halves stay equal.
    struct PairOpsPlaysTwoToARegister : QuadOps
    {
        static constexpr int count = 2;
        static constexpr bool playsTwoToARegister = true;

        static V fromLanes (const double (&v)[count]) noexcept   { return V { v[0], v[1], v[0], v[1] }; }

        static constexpr int pairCount = 1;
        static V fromPairs (const DoublePair (&p)[pairCount]) noexcept   { return __builtin_shufflevector (p[0], p[0], 0, 1, 0, 1); }
        static DoublePair pairOf (V v, int) noexcept                     { return __builtin_shufflevector (v, v, 0, 1); }

        static V gather (const Piece* const (&p)[count], double Piece::* field) noexcept
        {
            return fromLanes ({ p[0]->*field, p[1]->*field });
        }

        // The low halves of two values side by side, and either half of one in both halves.
        static V join (V low, V high) noexcept   { return __builtin_shufflevector (low, high, 0, 1, 4, 5); }
        static V low (V x) noexcept              { return __builtin_shufflevector (x, x, 0, 1, 0, 1); }
        static V high (V x) noexcept             { return __builtin_shufflevector (x, x, 2, 3, 2, 3); }
    };

    // Which register and half hold play k in that form.
    constexpr size_t packedRegister (size_t play) noexcept   { return play & 1; }
    constexpr int packedHalf (size_t play) noexcept          { return (int) (play >> 1); }

    // The constants of one piece for every lane, one register each.
    template <typename V>
    struct PieceValues
    {
        V knot, a0, a1, a2, a3, den0, w1, w2, below, above;
    };

    // Its fields in order, for copying them one by one between forms.
    template <typename V>
    constexpr std::array<V PieceValues<V>::*, 10> pieceFields { &PieceValues<V>::knot, &PieceValues<V>::a0,
        &PieceValues<V>::a1, &PieceValues<V>::a2, &PieceValues<V>::a3, &PieceValues<V>::den0, &PieceValues<V>::w1,
        &PieceValues<V>::w2, &PieceValues<V>::below, &PieceValues<V>::above };

    //==============================================================================
    // A solve's state in registers, what the next sample needs of the last solution b: the
    // target's part b + (drive - V), V there being V - u W of the last Newton step u; the parts of
    // the start on the tangent at b, b + (drive + next drive - 2 V) r with r = 1 / (1 + W): the part
    // without u and without the next drive, the part of u, and r; and the plays' positions. Beside
    // them the constants of the pieces the last start lay on, the guess for the next start, kept
    // so that a sample whose start stays on them reads no curve (all zero at first, bounds that
    // hold no b, so the first start finds its own). The model keeps the guess between runs too:
    // a start that lies on it takes the very constants its own pieces hold.
    template <typename Ops>
    struct Lanes
    {
        using V = typename Ops::V;
        V targetBase, startBase, startStep, reciprocal;
        std::conditional_t<Ops::playsTwoToARegister, std::array<DoubleQuad, 2>, std::array<V, numPlays>> play;
        PieceValues<V> guess {};

        // Play k of every lane, in whichever way the form holds it.
        V playAt (size_t k) const noexcept
        {
            if constexpr (Ops::playsTwoToARegister)
            {
                const DoubleQuad& q = play[packedRegister (k)];
                return packedHalf (k) == 0 ? Ops::low (q) : Ops::high (q);
            }
            else
            {
                return play[k];
            }
        }

        void setPlay (size_t k, V value) noexcept
        {
            if constexpr (Ops::playsTwoToARegister)
            {
                for (int l = 0; l < Ops::count; ++l)
                    play[packedRegister (k)][packedHalf (k) * Ops::count + l] = value[l];
            }
            else
            {
                play[k] = value;
            }
        }
    };

    // Every lane's constants, one register each (in memory, a whole register per operand), and
    // every lane's curve.
    template <typename Ops>
    struct Constants
    {
        using V = typename Ops::V;
        const Piece* pieces[Ops::count];
        std::array<V, numPlays> playAlpha, playBeta, playTau, width, negativeWidth;
        std::array<V, numPieces - 1> knots;
        V inputToDrive, tolerance, outputScale, silence, restartB, one, signBit;
        // The plays' constants as the form with two plays to a register holds them.
        std::array<DoubleQuad, 2> packedAlpha, packedBeta, packedTau, packedWidth, packedNegativeWidth;
    };

    // Fills the packed constants from the per-play ones (for that form only).
    template <typename Ops>
    [[gnu::always_inline]] inline void packPlayConstants (Constants<Ops>& c) noexcept
    {
        if constexpr (Ops::playsTwoToARegister)
        {
            for (size_t r = 0; r < 2; ++r)
            {
                c.packedAlpha[r] = Ops::join (c.playAlpha[r], c.playAlpha[r + 2]);
                c.packedBeta[r] = Ops::join (c.playBeta[r], c.playBeta[r + 2]);
                c.packedTau[r] = Ops::join (c.playTau[r], c.playTau[r + 2]);
                c.packedWidth[r] = Ops::join (c.width[r], c.width[r + 2]);
                c.packedNegativeWidth[r] = Ops::join (c.negativeWidth[r], c.negativeWidth[r + 2]);
            }
        }
    }

    // The constants of ChannelPairConstants into every lane: of (pick) gives the register of the
    // pair pick takes from the lanes' channel pairs.
    template <typename Ops, typename Of>
    [[gnu::always_inline]] inline void takePairConstants (Constants<Ops>& c, Of&& of) noexcept
    {
        using Pair = ChannelPairConstants;

        for (size_t k = 0; k < (size_t) numPlays; ++k)
        {
            c.playAlpha[k] = of ([k] (const Pair& p) { return p.playAlpha[k]; });
            c.playBeta[k] = of ([k] (const Pair& p) { return p.playBeta[k]; });
            c.playTau[k] = of ([k] (const Pair& p) { return p.playTau[k]; });
        }

        c.inputToDrive = of ([] (const Pair& p) { return p.inputToDrive; });
        c.tolerance = of ([] (const Pair& p) { return p.tolerance; });
        c.outputScale = of ([] (const Pair& p) { return p.outputScale; });
        c.restartB = of ([] (const Pair& p) { return p.restartB; });
        c.silence = of ([] (const Pair& p) { return p.silence; });
    }

    template <typename Ops>
    [[gnu::always_inline]] inline void setSharedConstants (Constants<Ops>& c) noexcept
    {
        for (size_t k = 0; k < (size_t) numPlays; ++k)
        {
            c.width[k] = Ops::splat (playWidths[k]);
            c.negativeWidth[k] = Ops::splat (-playWidths[k]);
        }

        for (size_t k = 0; k < c.knots.size(); ++k)
            c.knots[k] = Ops::splat (pieceKnots[k]);

        c.one = Ops::splat (1.0);
        c.signBit = Ops::splat (-0.0);
    }

    template <typename V>
    struct Step
    {
        V value, slope, reciprocal, u, b;   // V and W at the step's start, its reciprocal, the step, the new b
    };

    // The piece of the curve at b: the count of upper knots |b| has passed (1.58 itself starts the
    // last piece), summed as a tree of comparison masks (each true lane is -1, so the count is
    // negative).
    template <typename Ops>
    [[gnu::always_inline]] inline typename Ops::Mask piecesPassed (const Constants<Ops>& c, typename Ops::V b) noexcept
    {
        using V = typename Ops::V;
        using Mask = typename Ops::Mask;
        const V m = (V) ((Mask) b & ~(Mask) c.signBit);
        const Mask k01 = (m > c.knots[0]) + (m > c.knots[1]);
        const Mask k23 = (m > c.knots[2]) + (m > c.knots[3]);
        const Mask k45 = (m > c.knots[4]) + (m > c.knots[5]);
        return (k01 + k23) + (k45 + (m >= c.knots[6]));
    }

    // Every lane's piece, as a piecesPassed count names it.
    template <typename Ops>
    [[gnu::always_inline]] inline void piecesNamed (const Constants<Ops>& c, typename Ops::Mask passed,
                                                    const Piece* (&p)[Ops::count]) noexcept
    {
        for (int lane = 0; lane < Ops::count; ++lane)
            p[lane] = c.pieces[lane] - passed[lane];
    }

    // The constants of every lane's piece, as a piecesPassed count names it.
    template <typename Ops>
    [[gnu::always_inline]] inline PieceValues<typename Ops::V> piecesGathered (const Constants<Ops>& c,
                                                                               typename Ops::Mask passed) noexcept
    {
        const Piece* p[Ops::count];
        piecesNamed<Ops> (c, passed, p);
        return { Ops::gather (p, &Piece::knot), Ops::gather (p, &Piece::a0), Ops::gather (p, &Piece::a1),
                 Ops::gather (p, &Piece::a2), Ops::gather (p, &Piece::a3), Ops::gather (p, &Piece::den0),
                 Ops::gather (p, &Piece::w1), Ops::gather (p, &Piece::w2), Ops::gather (p, &Piece::below),
                 Ops::gather (p, &Piece::above) };
    }

    // Whether every lane's b lies on its piece of the given ones.
    template <typename Ops>
    [[gnu::always_inline]] inline bool liesOn (const Constants<Ops>& c, typename Ops::V b,
                                               const PieceValues<typename Ops::V>& piece) noexcept
    {
        using V = typename Ops::V;
        using Mask = typename Ops::Mask;
        const V m = (V) ((Mask) b & ~(Mask) c.signBit);
        return Ops::all ((m > piece.below) & (m < piece.above));
    }

    // Whether every lane's b lies on the piece a piecesPassed count names: the count is b's own.
    template <typename Ops>
    [[gnu::always_inline]] inline bool onPieces (const Constants<Ops>& c, typename Ops::V b, typename Ops::Mask passed) noexcept
    {
        return liesOn<Ops> (c, b, piecesGathered<Ops> (c, passed));
    }

    // One Newton step from b0 toward b + V(b) = target, on the given pieces.
    template <typename Ops>
    [[gnu::always_inline]] inline Step<typename Ops::V> newtonStepOn (const Lanes<Ops>& s, const Constants<Ops>& c,
                                                                      typename Ops::V b0, typename Ops::V target,
                                                                      const PieceValues<typename Ops::V>& piece) noexcept
    {
        using V = typename Ops::V;
        using Mask = typename Ops::Mask;
        const V m = (V) ((Mask) b0 & ~(Mask) c.signBit);

        const V z = m - piece.knot;
        const V z2 = z * z;
        const V curve = (piece.a0 + piece.a1 * z) + z2 * (piece.a2 + piece.a3 * z);
        const V linearSlope = piece.w1 * z, squareSlope = piece.w2 * z2;
        const V signedCurve = (V) ((Mask) curve ^ ((Mask) b0 & (Mask) c.signBit));   // odd in b

        // The plays: each lags b by at most its width and pulls V along with its distance.
        V plays, playsSlope;

        if constexpr (Ops::playsTwoToARegister)
        {
            DoubleQuad playValue[2], playSlope[2];

            for (size_t r = 0; r < 2; ++r)
            {
                const DoubleQuad distance = b0 - s.play[r];
                const DoubleQuad y = QuadOps::lesser (c.packedWidth[r], QuadOps::greater (c.packedNegativeWidth[r], distance));
                const DoubleQuad y2 = y * y;
                const QuadMask moving = QuadOps::abs (distance) < c.packedWidth[r];
                playValue[r] = y * (c.packedAlpha[r] - c.packedBeta[r] * y2);
                playSlope[r] = QuadOps::masked (moving, c.packedAlpha[r] - c.packedTau[r] * (distance * distance));
            }

            // Halves {0 + 1, 2 + 3}, then the two halves (in both): the per-play form's order.
            const DoubleQuad values = playValue[0] + playValue[1], slopes = playSlope[0] + playSlope[1];
            plays = Ops::low (values) + Ops::high (values);
            playsSlope = Ops::low (slopes) + Ops::high (slopes);
        }
        else
        {
            V playValue[numPlays], playSlope[numPlays];

            for (size_t k = 0; k < (size_t) numPlays; ++k)
            {
                const V distance = b0 - s.play[k];
                const V y = Ops::lesser (c.width[k], Ops::greater (c.negativeWidth[k], distance));
                const V y2 = y * y;
                const Mask moving = (V) ((Mask) distance & ~(Mask) c.signBit) < c.width[k];
                playValue[k] = y * (c.playAlpha[k] - c.playBeta[k] * y2);
                // A moving play's y is its distance itself: the slope need not wait for the clamp.
                playSlope[k] = Ops::masked (moving, c.playAlpha[k] - c.playTau[k] * (distance * distance));
            }

            plays = (playValue[0] + playValue[1]) + (playValue[2] + playValue[3]);
            playsSlope = (playSlope[0] + playSlope[1]) + (playSlope[2] + playSlope[3]);
        }

        // 1 + W summed so that the division waits on as few steps as possible (the plays' slope, the
        // longest chain, comes last); W itself is only needed after it.
        Step<V> step;
        step.value = signedCurve + plays;
        const V denominator = ((piece.den0 + linearSlope) + squareSlope) + playsSlope;
        step.slope = denominator - c.one;
        step.reciprocal = c.one / denominator;
        step.u = (step.value + (b0 - target)) * step.reciprocal;
        step.b = b0 - step.u;
        return step;
    }

    template <typename Ops>
    [[gnu::always_inline]] inline Step<typename Ops::V> newtonStep (const Lanes<Ops>& s, const Constants<Ops>& c,
                                                                    typename Ops::V b0, typename Ops::V target) noexcept
    {
        return newtonStepOn<Ops> (s, c, b0, target, piecesGathered<Ops> (c, piecesPassed<Ops> (c, b0)));
    }

    // A sample's first Newton step: the trapezoidal step's target, and its start on the tangent at
    // the last solution, the step run on the pieces of the last start, whose constants are at hand.
    template <typename V>
    struct FirstStep
    {
        V drive, target, start;
        Step<V> step;
    };

    template <typename Ops>
    [[gnu::always_inline]] inline FirstStep<typename Ops::V> firstStep (const Lanes<Ops>& s, const Constants<Ops>& c,
                                                                        typename Ops::V x) noexcept
    {
        FirstStep<typename Ops::V> first;
        first.drive = x * c.inputToDrive;
        first.target = s.targetBase + first.drive;
        first.start = s.startBase + (first.drive * s.reciprocal + s.startStep);
        first.step = newtonStepOn<Ops> (s, c, first.start, first.target, s.guess);
        return first;
    }

    // Whether a lane's step is still beyond the tolerance.
    template <typename Ops>
    [[gnu::always_inline]] inline typename Ops::Mask stillSolving (const Constants<Ops>& c, const Step<typename Ops::V>& step) noexcept
    {
        using V = typename Ops::V;
        using Mask = typename Ops::Mask;
        return ~((V) ((Mask) step.u & ~(Mask) c.signBit) < c.tolerance);
    }

    // The rate term, the sample's result before the output scale, and whether it and the solution
    // are finite in each lane.
    template <typename Ops>
    [[gnu::always_inline]] inline typename Ops::V rateOf (const Step<typename Ops::V>& step, typename Ops::V drive) noexcept
    {
        return drive - (step.value - step.u * step.slope);   // the linearised V at the solution is V - u W
    }

    template <typename Ops>
    [[gnu::always_inline]] inline typename Ops::Mask finiteLanes (const Step<typename Ops::V>& step, typename Ops::V rate) noexcept
    {
        using V = typename Ops::V;
        const auto finite = [] (V v) noexcept { return (v - v) == V {}; };
        return finite (rate) & finite (step.b);
    }

    // What the next sample needs of the solution: the next start b + (drive + next drive -
    // 2 (V - u W)) r takes the terms of u last, as u comes last; the plays follow b.
    template <typename Ops>
    [[gnu::always_inline]] inline void moveOn (Lanes<Ops>& s, const Constants<Ops>& c, const Step<typename Ops::V>& step,
                                               typename Ops::V drive, typename Ops::V rate) noexcept
    {
        using V = typename Ops::V;
        const V r = step.reciprocal;
        s.targetBase = step.b + rate;
        s.startBase = step.b + (drive - (step.value + step.value)) * r;
        s.startStep = step.u * ((step.slope + step.slope) * r);
        s.reciprocal = r;

        if constexpr (Ops::playsTwoToARegister)
        {
            for (size_t pair = 0; pair < 2; ++pair)
                s.play[pair] = Ops::lesser (Ops::greater (step.b - c.packedWidth[pair], s.play[pair]), step.b + c.packedWidth[pair]);
        }
        else
        {
            for (size_t k = 0; k < (size_t) numPlays; ++k)
                s.play[k] = Ops::lesser (Ops::greater (step.b - c.width[k], s.play[k]), step.b + c.width[k]);
        }
    }

    template <typename Ops>
    [[gnu::always_inline]] inline typename Ops::V silenced (const Constants<Ops>& c, typename Ops::V out) noexcept
    {
        return Ops::masked (~(Ops::abs (out) < c.silence), out);
    }

    // One sample of every lane: input x (the driven sample), answers the output sample. A lane
    // whose result is not finite is silenced and starts again from zero magnetisation.
    template <typename Ops>
    [[gnu::always_inline]] inline typename Ops::V solveSample (Lanes<Ops>& s, const Constants<Ops>& c,
                                                               typename Ops::V x) noexcept
    {
        using V = typename Ops::V;
        using Mask = typename Ops::Mask;

        // The first step is taken again on the start's own pieces when a lane moved to another
        // (rarely: the results are those of the start's pieces either way).
        auto [drive, target, start, step] = firstStep<Ops> (s, c, x);

        if (__builtin_expect (! liesOn<Ops> (c, start, s.guess), 0))
        {
            s.guess = piecesGathered<Ops> (c, piecesPassed<Ops> (c, start));
            step = newtonStepOn<Ops> (s, c, start, target, s.guess);
        }
        Mask solving = stillSolving<Ops> (c, step);

        // The tangent start nearly always lands within the tolerance at once.
        for (int i = 1; i < maxNewtonSteps && Ops::any (solving); ++i)
        {
            const Step<V> next = newtonStep<Ops> (s, c, step.b, target);
            step.value = Ops::select (solving, next.value, step.value);
            step.slope = Ops::select (solving, next.slope, step.slope);
            step.reciprocal = Ops::select (solving, next.reciprocal, step.reciprocal);
            step.u = Ops::select (solving, next.u, step.u);
            step.b = Ops::select (solving, next.b, step.b);
            solving &= stillSolving<Ops> (c, next);
        }

        const V rate = rateOf<Ops> (step, drive);
        moveOn<Ops> (s, c, step, drive, rate);

        V out = rate * c.outputScale;
        const Mask good = finiteLanes<Ops> (step, rate);

        if (! Ops::all (good))
        {
            s.targetBase = Ops::select (good, s.targetBase, c.restartB);
            s.startBase = Ops::select (good, s.startBase, c.restartB);
            s.startStep = Ops::masked (good, s.startStep);
            s.reciprocal = Ops::select (good, s.reciprocal, c.one);

            for (size_t k = 0; k < (size_t) numPlays; ++k)
                s.setPlay (k, Ops::select (good, s.playAt (k), c.restartB));

            out = Ops::masked (good, out);
        }

        return silenced<Ops> (c, out);
    }

    // The usual sample alone, whose start stays on the guessed pieces, whose first step lands
    // within the tolerance and whose result is finite: answers false and leaves the state as it
    // was for any other, which solveSample then takes. A run of samples loops over this with
    // nothing but it in the loop, so that the compiler keeps the state in registers; otherwise
    // the same operations as solveSample.
    template <typename Ops>
    [[gnu::always_inline]] inline bool solveUsualSample (Lanes<Ops>& s, const Constants<Ops>& c, typename Ops::V x,
                                                         typename Ops::V& out) noexcept
    {
        using V = typename Ops::V;
        const auto [drive, target, start, step] = firstStep<Ops> (s, c, x);
        const V rate = rateOf<Ops> (step, drive);

        if (__builtin_expect (! liesOn<Ops> (c, start, s.guess) || Ops::any (stillSolving<Ops> (c, step))
                                  || ! Ops::all (finiteLanes<Ops> (step, rate)), 0))
            return false;

        moveOn<Ops> (s, c, step, drive, rate);
        out = silenced<Ops> (c, rate * c.outputScale);
        return true;
    }
#pragma GCC diagnostic pop
}
