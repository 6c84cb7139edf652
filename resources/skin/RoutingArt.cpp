/*
 * Draws the routing diagrams as vector strokes on a small image with fixed coordinates.
 * drawRoutingDiagram picks a layout function by index and hands it a Diagram, a thin pen around
 * the graphics context with shared strokes for wires, nodes, tap boxes and text. Each layout
 * derives its wires from the tap rectangles and node centres, so moving a box carries the wires
 * attached to it along, while the feedback lanes stay at fixed heights. Painting order matters,
 * because later strokes and their faint halos land on top of earlier ones.
 */
#include "SkinArt.h"
#include "SkinDrawings.h"

#include <utility>
#include <vector>

// The six routing diagrams of the LCD chart, drawn in the display's orange on a transparent
// ground (the glass is part of the panel front). Signal flows from IN on the left through summing
// nodes into the two taps and out on the right; the feedback of each tap returns along the top or
// the bottom to the node it feeds. The tap boxes sit exactly on the chart's tap spots and stay
// open inside, so the level glow drawn under the diagram shows through them.
namespace skinart
{
    namespace
    {
        // Fully opaque; strokes that should be fainter derive their colour through withAlpha,
        // which replaces this alpha.
        const juce::Colour ink { 0xffff4500 };

        // Holds only a reference to the graphics context, so it must not outlive the paint
        // callback it is created in. The methods can be const because they change the context, not
        // the struct.
        struct Diagram
        {
            juce::Graphics& g;

            // Strokes one polyline through the points in signal order; the arrow goes on the last
            // one. The list must not be empty, and with an arrow it needs at least two points, the
            // last two of them different.
            void wire (std::vector<juce::Point<float>> points, bool arrow = false) const
            {
                juce::Path p;
                p.startNewSubPath (points.front());

                for (size_t i = 1; i < points.size(); ++i)
                    p.lineTo (points[i]);

                // The wide, faint stroke goes first as a glow, and the thin bright line is laid
                // over its middle. Its rounded caps let the glow spill past the ends, while the
                // butt caps stop the bright line exactly at the end points.
                g.setColour (ink.withAlpha (0.16f));
                g.strokePath (p, juce::PathStrokeType (5.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
                g.setColour (ink.withAlpha (0.9f));
                g.strokePath (p, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

                // Only the final segment sets the direction, so a wire that turns several corners
                // still points the way it arrives.
                if (arrow)
                    arrowHead (points[points.size() - 2], points.back());
            }

            void arrowHead (juce::Point<float> from, juce::Point<float> tip) const
            {
                // Unit vector along the segment. Equal points would divide by zero, so callers
                // must pass a segment with some length.
                const auto direction = (tip - from) / tip.getDistanceFrom (from);
                // The direction turned by a right angle, used to spread the base of the triangle.
                const juce::Point<float> side { -direction.y, direction.x };
                juce::Path head;
                // The tip lies exactly on the end point and the base 7 behind it, 7.6 wide. A wire
                // to (80, 66) coming from the left gets base corners at (73, 69.8) and (73, 62.2).
                head.addTriangle (tip, tip - direction * 7.0f + side * 3.8f, tip - direction * 7.0f - side * 3.8f);
                g.setColour (ink);
                g.fillPath (head);
            }

            // Marks a point where wires join or branch. Wires that merely cross get no dot, as in
            // crissCross.
            void dot (juce::Point<float> p) const
            {
                g.setColour (ink);
                g.fillEllipse (juce::Rectangle<float> (4.6f, 4.6f).withCentre (p));
            }

            // A summing node: a small circle with a plus.
            void node (juce::Point<float> c) const
            {
                // The circle has radius 5.5 and a 1.8 stroke, so its ink reaches 6.4 from the
                // centre. That is why the layouts end incoming arrows 6.5 away and start outgoing
                // wires at 5.5, on the ring itself.
                g.setColour (ink.withAlpha (0.16f));
                g.drawEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (c), 4.0f);
                g.setColour (ink);
                g.drawEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (c), 1.8f);
                g.drawLine (c.x - 3.0f, c.y, c.x + 3.0f, c.y, 1.6f);
                g.drawLine (c.x, c.y - 3.0f, c.x, c.y + 3.0f, 1.6f);
            }

            void tap (juce::Rectangle<float> spot, const juce::String& letter) const
            {
                // Only outlines are drawn, glow first and line second; filling the rectangle would
                // cover what has to show through from below.
                g.setColour (ink.withAlpha (0.16f));
                g.drawRoundedRectangle (spot, 3.0f, 4.0f);
                g.setColour (ink);
                g.drawRoundedRectangle (spot, 3.0f, 2.0f);
                text (g, letter, font (Weight::bold, 15.0f), ink, spot, juce::Justification::centred);
            }

            void box (juce::Rectangle<float> area, const juce::String& label) const
            {
                g.setColour (ink.withAlpha (0.9f));
                g.drawRoundedRectangle (area, 2.0f, 1.3f);
                text (g, label, font (Weight::semiBold, 10.0f), ink, area, juce::Justification::centred);
            }

            void label (const juce::String& s, juce::Rectangle<float> area, juce::Justification j) const
            {
                text (g, s, font (Weight::semiBold, 11.0f, 0.04f), ink.withAlpha (0.9f), area, j);
            }

            void heading (int number, const juce::String& name) const
            {
                // Pads to two digits, so 1 reads 01. The heading stays above y 28, clear of the
                // highest feedback lane at 36.
                text (g, juce::String (number).paddedLeft ('0', 2), font (Weight::segments, 19.0f), ink,
                      { 7.0f, 4.0f, 50.0f, 24.0f }, juce::Justification::centredLeft);
                text (g, name, font (Weight::semiBold, 13.0f, 0.1f), ink,
                      { 56.0f, 5.0f, 156.0f, 20.0f }, juce::Justification::centredRight);
            }

            void input (float y, float toX) const
            {
                // The text area ends 3 above the wire, so the label sits on top of the line.
                label ("IN", { 3.0f, y - 16.0f, 24.0f, 13.0f }, juce::Justification::centredLeft);
                wire ({ { 4.0f, y }, { toX, y } }, true);
            }

            void output (float fromX, float y) const
            {
                wire ({ { fromX, y }, { 211.0f, y } }, true);
            }

            void outLabel (float y) const
            {
                // Centred on y and right-aligned near the edge; layouts pass a height between two
                // output wires so that one label serves both.
                label ("OUT", { 180.0f, y - 7.0f, 36.0f, 14.0f }, juce::Justification::centredRight);
            }
        };

        using R = juce::Rectangle<float>;

        // One summing node feeds both taps, and both feedback paths return to it. With normaliser
        // set, both tap outputs first pass through a shared LVL box, and the feedback is taken
        // after it.
        void classic (const Diagram& d, float tapX, bool normaliser)
        {
            const R a { tapX, 55.0f, 32.0f, 22.0f }, b { tapX, 87.0f, 32.0f, 22.0f };
            // mid is halfway between the tap centres at 66 and 98, so the split to A and B is
            // symmetrical.
            const float yA = a.getCentreY(), yB = b.getCentreY(), mid = 82.0f;
            const juce::Point<float> n { 30.0f, mid };

            d.input (mid, n.x - 6.5f);
            d.node (n);
            d.wire ({ { n.x + 5.5f, mid }, { 48.0f, mid } });
            d.dot ({ 48.0f, mid });
            d.wire ({ { 48.0f, mid }, { 48.0f, yA }, { a.getX(), yA } }, true);
            d.wire ({ { 48.0f, mid }, { 48.0f, yB }, { b.getX(), yB } }, true);
            d.tap (a, "A");
            d.tap (b, "B");

            // Where the feedback leaves the output wires; the LVL box would cover this spot, so
            // that branch moves it further right.
            float takeOff = a.getRight() + 26.0f;

            if (normaliser)
            {
                // Spans both tap wires with 8 to spare above and below. With tapX at 70 the taps
                // end at 102, the box runs from x 116 to 142, and the take-off lands at 154.
                const R level { a.getRight() + 14.0f, yA - 8.0f, 26.0f, yB - yA + 16.0f };
                d.wire ({ { a.getRight(), yA }, { level.getX(), yA } }, true);
                d.wire ({ { b.getRight(), yB }, { level.getX(), yB } }, true);
                d.box (level, "LVL");
                takeOff = level.getRight() + 12.0f;
                d.output (level.getRight(), yA);
                d.output (level.getRight(), yB);
            }
            else
            {
                d.output (a.getRight(), yA);
                d.output (b.getRight(), yB);
            }

            d.outLabel (mid);
            d.dot ({ takeOff, yA });
            d.dot ({ takeOff, yB });
            // A returns over the top and B under the bottom, so they enter the node from opposite
            // sides and never cross.
            d.wire ({ { takeOff, yA }, { takeOff, 36.0f }, { n.x, 36.0f }, { n.x, mid - 6.5f } }, true);
            d.wire ({ { takeOff, yB }, { takeOff, 128.0f }, { n.x, 128.0f }, { n.x, mid + 6.5f } }, true);
        }

        // IN splits into two summing nodes, each feeding its own tap; both taps go out. Returns
        // the two nodes, where the feedback paths end.
        std::pair<juce::Point<float>, juce::Point<float>> twoNodeFront (const Diagram& d, R a, R b, float mid)
        {
            const float yA = a.getCentreY(), yB = b.getCentreY();
            const juce::Point<float> nA { 52.0f, yA }, nB { 52.0f, yB };

            // The input stops at the branch dot at x 26, and two wires carry on from there to the
            // nodes. mid should be the mean of the tap centres, as both callers pass it: 82 for 66
            // and 98, 83 for 66 and 100.
            d.input (mid, 26.0f);
            d.dot ({ 26.0f, mid });
            d.wire ({ { 26.0f, mid }, { 26.0f, yA }, { nA.x - 6.5f, yA } }, true);
            d.wire ({ { 26.0f, mid }, { 26.0f, yB }, { nB.x - 6.5f, yB } }, true);
            d.node (nA);
            d.node (nB);
            d.wire ({ { nA.x + 5.5f, yA }, { a.getX(), yA } }, true);
            d.wire ({ { nB.x + 5.5f, yB }, { b.getX(), yB } }, true);
            d.tap (a, "A");
            d.tap (b, "B");
            d.output (a.getRight(), yA);
            d.output (b.getRight(), yB);
            d.outLabel (mid);
            return { nA, nB };
        }

        void parallel (const Diagram& d)
        {
            const R a { 88.0f, 55.0f, 33.0f, 22.0f }, b { 88.0f, 87.0f, 33.0f, 22.0f };
            const float yA = a.getCentreY(), yB = b.getCentreY();
            // The front part draws everything up to the outputs; only the feedback loops remain to
            // be added here.
            const auto [nA, nB] = twoNodeFront (d, a, b, 82.0f);

            // Each tap loops back to its own node.
            const float takeOff = a.getRight() + 26.0f;
            d.dot ({ takeOff, yA });
            d.dot ({ takeOff, yB });
            d.wire ({ { takeOff, yA }, { takeOff, 38.0f }, { nA.x, 38.0f }, { nA.x, yA - 6.5f } }, true);
            d.wire ({ { takeOff, yB }, { takeOff, 126.0f }, { nB.x, 126.0f }, { nB.x, yB + 6.5f } }, true);
        }

        void series (const Diagram& d)
        {
            const R a { 67.0f, 71.0f, 33.0f, 22.0f }, b { 121.0f, 71.0f, 33.0f, 22.0f };
            const float y = a.getCentreY();
            const juce::Point<float> nA { 42.0f, y }, nB { 110.5f, y };
            // Halfway between the right edge of A at 100 and the left edge of B's node at 105. Tap
            // A's signal branches three ways here: on to B, down to the output and up into its own
            // feedback.
            constexpr float junction = 102.5f;

            d.input (y, nA.x - 6.5f);
            d.node (nA);
            d.wire ({ { nA.x + 5.5f, y }, { a.getX(), y } }, true);
            d.tap (a, "A");
            d.wire ({ { a.getRight(), y }, { nB.x - 5.5f, y } });
            d.dot ({ junction, y });
            d.node (nB);
            d.wire ({ { nB.x + 5.5f, y }, { b.getX(), y } }, true);
            d.tap (b, "B");
            d.output (b.getRight(), y);

            // Tap A also leaves along the bottom.
            d.wire ({ { junction, y }, { junction, 122.0f }, { 211.0f, 122.0f } }, true);
            // Halfway between the two output wires at y 82 and 122.
            d.outLabel (y + 20.0f);

            // A's loop runs at y 52 and ends at x 102.5, while B's runs at 42 and starts at 110.5,
            // so the two stay apart.
            d.wire ({ { junction, y }, { junction, 52.0f }, { nA.x, 52.0f }, { nA.x, y - 6.5f } }, true);
            const float takeOffB = b.getRight() + 18.0f;
            d.dot ({ takeOffB, y });
            d.wire ({ { takeOffB, y }, { takeOffB, 42.0f }, { nB.x, 42.0f }, { nB.x, y - 6.5f } }, true);
        }

        void pingPong (const Diagram& d)
        {
            const R a { 86.0f, 55.0f, 33.0f, 22.0f }, b { 86.0f, 89.0f, 33.0f, 22.0f };
            const float yA = a.getCentreY(), yB = b.getCentreY();
            // The only summing node; B has none because its sole input is the signal from A.
            const juce::Point<float> nA { 48.0f, yA };

            d.input (yA, nA.x - 6.5f);
            d.node (nA);
            d.wire ({ { nA.x + 5.5f, yA }, { a.getX(), yA } }, true);
            d.tap (a, "A");
            d.tap (b, "B");
            d.output (a.getRight(), yA);
            d.output (b.getRight(), yB);
            d.outLabel ((yA + yB) * 0.5f);

            // A feeds B, B feeds back to A's node: the echo bounces between them.
            const float takeA = a.getRight() + 22.0f, takeB = b.getRight() + 36.0f;
            d.dot ({ takeA, yA });
            // The return run at y 83 uses the gap between the boxes, which is open from 77 to 89,
            // then drops at x 68 to enter B from the left.
            d.wire ({ { takeA, yA }, { takeA, 83.0f }, { 68.0f, 83.0f }, { 68.0f, yB }, { b.getX(), yB } }, true);
            d.dot ({ takeB, yB });
            // Leaves at x 155, to the right of A's take-off at 141, and passes below B, so it does
            // not cross the wire from A to B.
            d.wire ({ { takeB, yB }, { takeB, 126.0f }, { nA.x, 126.0f }, { nA.x, yA + 6.5f } }, true);
        }

        void crissCross (const Diagram& d)
        {
            const R a { 87.0f, 55.0f, 33.0f, 22.0f }, b { 87.0f, 89.0f, 33.0f, 22.0f };
            const float yA = a.getCentreY(), yB = b.getCentreY();
            const auto [nA, nB] = twoNodeFront (d, a, b, 83.0f);

            // Each tap's feedback crosses over to the other tap's node.
            const float take = a.getRight() + 14.0f, turn = take + 26.0f;
            d.dot ({ take, yA });
            d.dot ({ take, yB });
            // With take at 134 and turn at 160, A's diagonal falls from y 66 to 92 and B's climbs
            // from 100 to 74, both at 45 degrees, forming an X centred on (147, 83). Beyond the
            // turn, A goes down and B up, so their vertical runs share x 160 without overlapping.
            d.wire ({ { take, yA }, { turn, yB - 8.0f }, { turn, 128.0f }, { nB.x, 128.0f }, { nB.x, yB + 6.5f } }, true);
            d.wire ({ { take, yB }, { turn, yA + 8.0f }, { turn, 36.0f }, { nA.x, 36.0f }, { nA.x, yA - 6.5f } }, true);
        }
    }

    // algorithm must be 0 to 5, because it indexes names before the switch is reached. The order
    // of names has to match the cases.
    juce::Image drawRoutingDiagram (int algorithm)
    {
        static const char* const names[] { "CLASSIC", "REVERB", "PARALLEL", "SERIES", "PING-PONG", "CRISS-X" };

        return makeImage (219, 140, [&] (juce::Graphics& g)
        {
            const Diagram d { g };
            d.heading (algorithm + 1, names[algorithm]);

            switch (algorithm)
            {
                case 0: classic (d, 80.0f, false); break;
                // The same layout as case 0, with the taps 10 further left to give the LVL box
                // more room.
                case 1: classic (d, 70.0f, true); break;
                case 2: parallel (d); break;
                case 3: series (d); break;
                case 4: pingPong (d); break;
                // Stands for index 5, the last entry in names.
                default: crissCross (d); break;
            }
        });
    }
}
