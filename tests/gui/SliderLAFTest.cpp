/*
 * Drives the slider look in two settings: on the controls of an open panel, through KnobLook, and
 * on single sliders outside it, through LooseSlider. Values go in through the parameters and come
 * out as painted pixels, which are compared with frames cut by loadFilmStrip. Layout, index and
 * drawing methods are also called directly with numbers worked out by hand. The fades are stepped
 * by calling timerCallback, so no test waits for a real timer. A look does not own its slider, so
 * the order in which the two are detached and destroyed matters throughout.
 */
#include "PanelFixture.h"

#include "windowkit/EmbeddedFonts.h"
#include "panel/FilmStrip.h"

#include "N75SkinData.h"

#include <gtest/gtest.h>

#include <memory>

// The knob and fader look: which frame a value shows, where the cap and the value label sit,
// how the label fades, the band between two filter caps, and a look that outlives its slider.

namespace
{
    using guitest::PanelFixture;
    using Slider = N75Panel::MappableSlider;

    // Opens the panel at its design width, because the tests compare drawn pixels and layout
    // rectangles with image sizes one to one, without a scale factor.
    struct KnobLook : PanelFixture
    {
        KnobLook() { openAt (PluginEditor::designWidth); }

        // Whether the slider, drawn alone, shows exactly this frame (probed on a grid).
        static bool showsFrame (juce::Slider& slider, const juce::Image& frame)
        {
            // Expects the frame at the slider's top left corner at its own size. Every sixth pixel
            // from 2 is compared for an exact match, 21 x 21 points on a 124 x 125 frame; anything
            // below the frame, such as the label strip, is left out.
            const auto drawn = guitest::snapshot (slider);

            for (int y = 2; y < frame.getHeight(); y += 6)
                for (int x = 2; x < frame.getWidth(); x += 6)
                    if (drawn.getPixelAt (x, y) != frame.getPixelAt (x, y))
                        return false;

            return true;
        }
    };

    // A plain slider with a look of its own, outside the panel.
    struct LooseSlider
    {
        // The slider only refers to the look; this struct owns both.
        explicit LooseSlider (int kind, juce::Slider::SliderStyle style = juce::Slider::LinearHorizontal)
            : look (std::make_unique<LAFs::SliderLAF> (kind)), slider (std::make_unique<juce::Slider> (style, juce::Slider::NoTextBox))
        {
            slider->setLookAndFeel (look.get());
            slider->setBounds (0, 0, 246, 78);
        }

        // A look must not be destroyed while a component still uses it, so it is detached first.
        // The pointer is null when a test has already deleted the slider itself.
        ~LooseSlider()
        {
            if (slider != nullptr)
                slider->setLookAndFeel (nullptr);
        }

        // Members are destroyed in reverse order, so the slider goes before the look it was given.
        // Keep the look first.
        std::unique_ptr<LAFs::SliderLAF> look;
        std::unique_ptr<juce::Slider> slider;
    };
}

//==================================================================================================
TEST (SliderLook, TheFrameIsTheRoundedShareOfTheStrip)
{
    // The index is the position times (frames - 1), rounded and kept within the strip: 0.17 x 3 =
    // 0.51 gives 1, 0.5 x 150 gives 75, and 1.01 x 150 = 151.5 is held at 150. A single frame
    // always gives 0.
    struct Case { float position; int frames; int expected; };

    const Case cases[] {
        { 0.0f, 4, 0 }, { 0.17f, 4, 1 }, { 0.5f, 4, 2 }, { 1.0f, 4, 3 },      // 1.5 rounds up to 2
        { 0.5f, 151, 75 }, { -0.01f, 151, 0 }, { 1.01f, 151, 150 }, { 0.5f, 1, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LAFs::SliderLAF::frameIndexFor (c.position, c.frames), c.expected) << c.position << " of " << c.frames;
}

TEST_F (KnobLook, AKnobShowsTheFirstFrameAtItsMinimumAndTheLastAtItsMaximum)
{
    struct Case
    {
        Slider& slider;
        const char* parameterId;
        const char* data;
        int size, frames;
    };

    const Case cases[] {
        { panel().delayA, "ct_n75_delaya_s", BinaryData::N75_knob_BIG_R_png, BinaryData::N75_knob_BIG_R_pngSize, 151 },
        { panel().multiply, "ct_n75_multiply_s", BinaryData::N75_knob_BIG_B_png, BinaryData::N75_knob_BIG_B_pngSize, 4 },
        { panel().panB, "ct_n75_panb_s", BinaryData::N75_knob_SML_Y_png, BinaryData::N75_knob_SML_Y_pngSize, 111 },
        { panel().depth, "ct_n75_lfodepth_s", BinaryData::N75_knob_DBL_top_png, BinaryData::N75_knob_DBL_top_pngSize, 151 },
    };

    for (const auto& c : cases)
    {
        const auto frames = loadFilmStrip (c.data, c.size, c.frames);
        auto& p = parameter (c.parameterId);

        p.setValueNotifyingHost (0.0f);
        EXPECT_TRUE (showsFrame (c.slider, frames.getFirst())) << c.parameterId;
        // Also shows that the probing grid can tell the two ends of the strip apart.
        EXPECT_FALSE (showsFrame (c.slider, frames.getLast())) << c.parameterId;

        p.setValueNotifyingHost (1.0f);
        EXPECT_TRUE (showsFrame (c.slider, frames.getLast())) << c.parameterId;

        // The value half way along the slider's travel, which need not be the middle of the value
        // range. It is turned into the 0 to 1 form that the parameter expects.
        const float middle = (float) c.slider.proportionOfLengthToValue (0.5);
        p.setValueNotifyingHost (p.convertTo0to1 (middle));
        // Works from the value the slider holds now, since a stepped parameter may have moved it
        // off the middle: four frames have none at exactly one half.
        const int expected = LAFs::SliderLAF::frameIndexFor ((float) c.slider.valueToProportionOfLength (c.slider.getValue()), c.frames);
        EXPECT_TRUE (showsFrame (c.slider, frames[expected])) << c.parameterId;
    }
}

TEST_F (KnobLook, EachControlLaysOutItsImageAndItsValueLabel)
{
    struct Case
    {
        const char* name;
        Slider& slider;
        juce::Rectangle<int> imageArea;     // the frame's area, or the travel of a cap's anchor
        juce::Rectangle<int> labelArea;
    };

    // A label normally starts where the image area ends, so DELAY A has its own at 125. The lifted
    // one sits 16 higher, at 209 instead of 225. The shape selector's travel of 165 is three steps
    // of 55. An empty rectangle means that no label is laid out.
    const Case cases[] {
        { "DELAY A", panel().delayA, { 0, 0, 124, 125 }, { 0, 125, 124, 26 } },
        { "ADJUST", panel().adjust, { 0, 0, 87, 88 }, { 0, 88, 87, 26 } },
        { "RATE, inset", panel().rate, { 10, 10, 115, 115 }, { 10, 125, 115, 26 } },
        { "TUNE, stretched 3 taller", panel().tune, { 0, 0, 45, 48 }, { 0, 49, 45, 23 } },
        { "MULTIPLY", panel().multiply, { 0, 0, 105, 123 }, { 0, 123, 105, 26 } },
        { "DEPTH, no label", panel().depth, { 0, 0, 78, 78 }, {} },
        { "PAN A", panel().panA, { 0, 0, 45, 45 }, {} },
        { "input fader", panel().inputIn, { 0, 32, 76, 144 }, { 0, 225, 76, 26 } },
        { "output fader, label lifted", panel().outputIn, { 0, 32, 76, 144 }, { 0, 209, 76, 26 } },
        { "pitch", panel().pitch, { 0, 44, 164, 149 }, {} },
        { "shape selector", panel().vcoShape, { 0, 32, 76, 165 }, {} },
        { "band slider", panel().lowCutB, { 48, 0, 174, 78 }, {} },
    };

    for (const auto& c : cases)
    {
        const auto layout = getSliderLAF (c.slider)->getSliderLayout (c.slider);
        EXPECT_EQ (layout.sliderBounds, c.imageArea) << c.name;
        EXPECT_EQ (layout.textBoxBounds, c.labelArea) << c.name;
    }
}

TEST (SliderLook, AShapeSelectorTooShortForItsBandsGivesTheFirstPosition)
{
    juce::Component selector;       // no cap image: four equal bands inside a 2-pixel margin

    struct Case { int height; float y; int expected; };

    // At height 246 the margins leave 242, or 60.5 a band: y = 63 is 61 into them and falls in
    // band 1, while 244 would be band 4 and is held at 3. Heights 4, 3 and 0 leave nothing to
    // divide by and must give 0.
    const Case cases[] {
        { 4, 1.0f, 0 }, { 3, 2.0f, 0 }, { 0, 0.0f, 0 },
        { 246, 2.0f, 0 }, { 246, 63.0f, 1 }, { 246, 244.0f, 3 }, { 246, -30.0f, 0 }, { 246, 900.0f, 3 },
    };

    for (const auto& c : cases)
    {
        selector.setSize (76, c.height);
        EXPECT_EQ (getShapeIndexAt (selector, c.y), c.expected) << c.height << " at " << c.y;
    }
}

TEST_F (KnobLook, TheShapeSelectorsPositionsLie55UnitsApartAtItsCapTops)
{
    // The distance from the anchor is divided by the step: 59.5 gives 0.5 and goes to 0, 114.5
    // gives 1.5 and goes to 2. At 246 the result is nearly 3.9, which is held at the last
    // position.
    struct Case { float y; int expected; };

    // Anchor 32, steps of 55; halves go to the even neighbour.
    for (const auto& c : { Case { 32.0f, 0 }, Case { 87.0f, 1 }, Case { 142.0f, 2 }, Case { 197.0f, 3 },
                           Case { 59.5f, 0 }, Case { 114.5f, 2 }, Case { 0.0f, 0 }, Case { 246.0f, 3 } })
        EXPECT_EQ (getShapeIndexAt (panel().vcoShape, c.y), c.expected) << c.y;

    EXPECT_EQ (getShapeIndexUnderMouse (panel().vcoShape), -1);      // no mouse over it
}

TEST_F (KnobLook, AValueLabelFadesInWithTheMouseAndOutAfterItLeft)
{
    auto& knob = panel().delayA;
    auto& look = *getSliderLAF (knob);
    auto* label = look.valueLabel.getComponent();
    ASSERT_NE (label, nullptr);
    ASSERT_EQ (label->getParentComponent(), &knob);
    // Hidden means fully transparent: the label is already a child of the knob before the mouse
    // arrives.
    EXPECT_EQ (label->getAlpha(), 0.0f);
    EXPECT_EQ (label->getFont().getHeight(), getInterFont (18.0f).getHeight());
    EXPECT_EQ (label->findColour (juce::Label::backgroundColourId), juce::Colour (0xa6000000));
    EXPECT_EQ (getSliderLAF (panel().inputIn)->valueLabel->findColour (juce::Label::backgroundColourId),
               juce::Colour (0xff000000));

    // Entering only starts the timer. The ticks that follow are given by hand, five to full
    // opacity.
    enter (knob);
    ASSERT_TRUE (look.isTimerRunning (LAFs::SliderLAF::fadeInTimerId));

    // Editable by a single click once it shows (judged at each tick before its step).
    for (int tick = 1; tick <= 5; ++tick)
    {
        // At the first tick the label is still transparent and stays locked; the second finds it
        // partly visible and unlocks it.
        EXPECT_LT (label->getAlpha(), 1.0f) << tick;
        look.timerCallback (LAFs::SliderLAF::fadeInTimerId);
        EXPECT_EQ (label->isEditableOnSingleClick(), tick > 1) << tick;
        EXPECT_FALSE (label->isEditableOnDoubleClick());
    }

    EXPECT_EQ (label->getAlpha(), 1.0f);
    EXPECT_FALSE (look.isTimerRunning (LAFs::SliderLAF::fadeInTimerId));

    exit (knob);
    // The waiting timer decides whether to fade: with the pointer gone it starts the fade-out,
    // which takes ten ticks, twice as many as the fade-in.
    look.timerCallback (LAFs::SliderLAF::waitTimerId);                 // no pointer on it any more
    EXPECT_TRUE (look.isTimerRunning (LAFs::SliderLAF::fadeOutTimerId));

    for (int tick = 1; tick <= 10; ++tick)
    {
        EXPECT_GT (label->getAlpha(), 0.0f) << tick;
        look.timerCallback (LAFs::SliderLAF::fadeOutTimerId);
    }

    EXPECT_EQ (label->getAlpha(), 0.0f);
    EXPECT_FALSE (look.isTimerRunning (LAFs::SliderLAF::fadeOutTimerId));
}

TEST_F (KnobLook, SwitchingTheValueLabelsOffTakesThemAwayAndOnBringsThemBackHidden)
{
    // Looks at the first child only, and gives null when there is none or it is something other
    // than a label.
    const auto labelOf = [] (juce::Slider& s) { return s.getNumChildComponents() > 0 ? dynamic_cast<juce::Label*> (s.getChildComponent (0)) : nullptr; };

    panel().setValueLabelsShown (false);
    EXPECT_EQ (labelOf (panel().delayA), nullptr);
    EXPECT_EQ (labelOf (panel().outputMaster), nullptr);

    panel().setValueLabelsShown (true);
    // A look attaches to its slider when it paints, so the editor is painted once before the
    // labels are looked for.
    guitest::snapshot (*editor);
    ASSERT_NE (labelOf (panel().delayA), nullptr);
    EXPECT_EQ (labelOf (panel().delayA)->getAlpha(), 0.0f);
    EXPECT_EQ (labelOf (panel().depth), nullptr);          // DEPTH never has one
}

TEST (SliderLook, ARollOffDrawsTheBandToItsPartnersCapAndALowCutNever)
{
    // A negative otherCap means there is no partner to draw to. Kinds 26 and 28 get the same
    // partner position, so only the kind decides between those two rows.
    struct Case { int kind; double otherCap; bool band; };

    for (const auto& c : { Case { 26, 200.0, true }, Case { 28, 200.0, false }, Case { 26, -1.0, false } })
    {
        LooseSlider loose (c.kind);
        // The two numbers are the point of the 72-pixel-wide cap that lies on the slider position.
        // With 48.5 of it to the left, 23.5 remain to the right, so a cap at 150 ends at 173.5.
        loose.look->setThumbImage (juce::ImageCache::getFromMemory (BinaryData::N75_slider_H_R_png, BinaryData::N75_slider_H_R_pngSize),
                                   48.5f, 29.5f);
        // Sets by hand the property from which the look learns the other cap's position.
        loose.slider->getProperties().set ("otherCap", c.otherCap);

        const auto image = guitest::render (246, 78, [&] (juce::Graphics& g)
        {
            loose.look->drawLinearSlider (g, 48, 0, 174, 78, 150.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, *loose.slider);
        });

        // Beyond the cap (which ends 23.5 right of 150), inside and outside the band's 4 rows.
        EXPECT_EQ (image.getPixelAt (190, 29).getAlpha() > 0, c.band) << c.kind << " " << c.otherCap;
        // x = 190 lies between this cap's end and the partner at 200, whereas 205 is past the
        // partner and must stay empty. Row 24 is above the band.
        EXPECT_EQ (image.getPixelAt (205, 29).getAlpha(), 0) << c.kind;
        EXPECT_EQ (image.getPixelAt (190, 24).getAlpha(), 0) << c.kind;
        EXPECT_GT (image.getPixelAt (150, 29).getAlpha(), 0) << "the cap";
    }
}

TEST (SliderLook, ALookWhoseSliderWentFirstNeitherTouchesItNorStopsWorking)
{
    LooseSlider loose (21, juce::Slider::LinearVertical);
    auto& look = *loose.look;
    // Both flags are set before the first paint, so that attaching creates a value label and the
    // test has one to lose.
    look.labelsShown = true;
    look.reservesLabelStrip = true;
    guitest::snapshot (*loose.slider);                     // the first paint attaches the look
    ASSERT_EQ (look.attachedSlider.getComponent(), loose.slider.get());
    ASSERT_NE (look.valueLabel.getComponent(), nullptr);

    // Starts a fade, so the slider goes away while the look has work in progress.
    look.mouseEnter (guitest::mouseAt (*loose.slider, { 5, 5 }));
    // Detach first, then delete. The look itself lives on in loose, whose destructor then finds no
    // slider to detach.
    loose.slider->setLookAndFeel (nullptr);
    loose.slider.reset();

    // All three pointers must read null once the slider is deleted, without anyone clearing them
    // here.
    EXPECT_EQ (look.attachedSlider.getComponent(), nullptr);
    EXPECT_EQ (look.slider.getComponent(), nullptr);
    EXPECT_EQ (look.valueLabel.getComponent(), nullptr);

    // Its timers and mouse handlers find nothing to fade, and it moves on to the next slider.
    look.timerCallback (LAFs::SliderLAF::fadeInTimerId);
    EXPECT_FALSE (look.isTimerRunning (LAFs::SliderLAF::fadeInTimerId));
    // The event is made on the look itself, as there is no slider left to carry it.
    look.mouseDown (guitest::mouseAt (look, { 5, 5 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));

    juce::Slider next (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    next.setBounds (0, 0, 76, 251);
    next.setLookAndFeel (&look);
    // Attaches directly instead of waiting for a paint, which is enough to make the look follow
    // the new slider.
    look.attachToSlider (next);
    EXPECT_EQ (look.attachedSlider.getComponent(), &next);
    // next is destroyed before loose and its look, but it still has to let go of the look first,
    // as the test leaves this scope.
    next.setLookAndFeel (nullptr);
}

TEST (SliderLook, TheValueEditorTakesTheLabelFontAtItsOwnHeightCentred)
{
    LAFs::SliderLAF look (15);
    look.font = getInterFont (18.0f);
    juce::TextEditor editor;
    // The height of 26 sets the expected font size, 0.95 x 26 = 24.7. From the look's own font
    // only the typeface is taken, not its height of 18.
    editor.setBounds (0, 0, 87, 26);
    editor.setText ("1.00X");

    juce::Image image (juce::Image::ARGB, 87, 26, true);
    juce::Graphics g (image);

    for (int paint = 0; paint < 2; ++paint)      // the second paint finds it done
    {
        // Painting the background is also where the editor gets its font and centring. Doing it
        // again must leave the same result and not shrink the text a second time.
        look.fillTextEditorBackground (g, 87, 26, editor);
        EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 0.95f * 26.0f);
        EXPECT_EQ (editor.getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_EQ (editor.getFont().getTypefaceName(), look.font.getTypefaceName());
    }
}
