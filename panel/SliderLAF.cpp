/*
 * Draws a panel slider from a film strip, a cap image or plain shapes, and fades its value label
 * in and out with the mouse. The first draw after needsSetup is raised runs runSetup, which
 * remembers the slider and registers this object as its listener. From then on mouse events start
 * and stop three timers, and timerCallback moves the label's alpha along. Images, inset and lift
 * feed both painting and getSliderLayout, so the two have to agree on the cap's anchor. The free
 * functions at the end find a slider's look and map a height on the shape selector to one of its
 * four rows.
 */
#include "panel/SliderLAF.h"

#include "windowkit/EmbeddedFonts.h"
#include "panel/FilmStrip.h"
#include "resources/skin/KnobColours.h"

#include <cmath>

namespace LAFs
{
    namespace
    {
        // Nearest whole number, halves to even.
        int roundHalfEven (float x) noexcept { return (int) std::nearbyint (x); }

        // Relies on the fader kinds standing together in the enum, with inFader first and
        // masterFader last.
        bool isFaderKind (int kind) noexcept { return kind >= SliderLAF::inFader && kind <= SliderLAF::masterFader; }

        bool repaintsOnEnterAndExit (int kind) noexcept
        {
            return kind == SliderLAF::rateRing || kind == SliderLAF::depthKnob || kind == SliderLAF::shapeSelector;
        }

        // The two low-cut kinds are left out, so that the bar between two caps is not painted by
        // them as well.
        bool drawsBandToPartner (int kind) noexcept
        {
            return kind != SliderLAF::lowCutABand && kind != SliderLAF::lowCutBBand;
        }
    }

    //==============================================================================================
    SliderLAF::SliderLAF (int kindCode) : kind (kindCode) {}

    SliderLAF::~SliderLAF()
    {
        // Without this the slider would keep calling a listener that no longer exists.
        detachFromSlider();
    }

    std::pair<juce::Colour, juce::Colour> SliderLAF::getKindColours (int k) noexcept
    {
        const auto pair = [] (knobcolours::Pair colours)
        {
            return std::pair<juce::Colour, juce::Colour> (juce::Colour (colours.bright), juce::Colour (colours.dark));
        };

        switch (k)
        {
            case tapAKnob: case tapAFader: case rolloffABand: case lowCutABand: return pair (knobcolours::tapA);
            case tapBKnob: case tapBFader: case rolloffBBand: case lowCutBBand: return pair (knobcolours::tapB);
            case inFader:                                                       return pair (knobcolours::inChannel);
            case auxFader:                                                      return pair (knobcolours::auxChannel);
            // Any kind not listed above ends up blue.
            default:                                                            return pair (knobcolours::blue);
        }
    }

    void SliderLAF::setFilmStrip (juce::Array<juce::Image> newFrames)
    {
        frames = std::move (newFrames);
    }

    void SliderLAF::setThumbImage (juce::Image cap, float anchorX, float anchorY)
    {
        // The anchor is the point of the cap that sits on the value position. It also shapes the
        // track in getSliderLayout, so a cap set after the slider was laid out takes full effect
        // only at the next layout.
        thumbImage = std::move (cap);
        thumbAnchor = { anchorX, anchorY };
    }

    void SliderLAF::setValueLabelShown (bool shown)
    {
        labelsShown = shown;
        // Before the first draw no slider is known here, so the choice is left for runSetup to
        // apply; a slider already known also gets its text box changed at once.
        needsSetup = true;

        if (auto* s = slider.getComponent())
        {
            if (shown)
                s->setTextBoxStyle (juce::Slider::TextBoxBelow, false, s->getWidth(), labelHeight);
            else
                s->setTextBoxStyle (juce::Slider::NoTextBox, false, 1, 1);
        }
    }

    //==============================================================================================
    void SliderLAF::detachFromSlider()
    {
        // A slider that has been deleted reads as null, and then there is nothing left to
        // unregister from.
        if (auto* previous = attachedSlider.getComponent())
        {
            previous->removeListener (this);
            previous->removeMouseListener (this);
            previous->removeKeyListener (this);
        }

        attachedSlider = nullptr;
        attached = false;
    }

    void SliderLAF::attachToSlider (juce::Slider& s)
    {
        // Setup can run more than once for the same slider; this keeps the existing registration.
        // A different slider first loses the old one, so one look serves one slider at a time.
        if (attached && attachedSlider.getComponent() == &s)
            return;

        detachFromSlider();
        s.addListener (this);
        s.addMouseListener (this, true);     // the value label's events too
        s.addKeyListener (this);
        attachedSlider = &s;
        attached = true;
    }

    void SliderLAF::runSetup (juce::Slider& s)
    {
        getSliderLayout (s);
        slider = &s;
        attachToSlider (s);

        if (labelsShown)
        {
            s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, s.getWidth(), labelHeight);

            // Stops any fade in progress so the label starts hidden and stays so until the mouse
            // brings it back.
            for (const int id : { fadeInTimerId, fadeOutTimerId, waitTimerId })
                stopTimer (id);

            // setTextBoxStyle above can rebuild the text box through createSliderTextBox, so the
            // label is looked up only now.
            if (auto* label = valueLabel.getComponent())
                label->setAlpha (0.0f);
        }
        else
        {
            s.setTextBoxStyle (juce::Slider::NoTextBox, false, 1, 1);
        }

        needsSetup = false;
    }

    //==============================================================================================
    int SliderLAF::frameIndexFor (float position, int frameCount) noexcept
    {
        // There is no valid frame in an empty strip; the drawing methods check for that before
        // they index with the result.
        if (frameCount <= 0)
            return -1;

        // Position 0 picks the first frame and 1 the last: with 101 frames, 0.256 gives 25.6 and
        // so frame 26. The clamp covers positions outside 0..1.
        return juce::jlimit (0, frameCount - 1, (int) std::lround ((float) (frameCount - 1) * position));
    }

    void SliderLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                      float, float, juce::Slider& s)
    {
        if (needsSetup)
            runSetup (s);

        const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();

        if (frames.isEmpty())
        {
            drawWithoutImages (g, area, position, true, false);
            return;
        }

        // For a rotary slider the position is already a proportion from 0 to 1, so it selects the
        // frame directly.
        drawFilmStripFrame (g, frames.getReference (frameIndexFor (position, frames.size())), area);
    }

    void SliderLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                      float, float, juce::Slider::SliderStyle, juce::Slider& s)
    {
        if (needsSetup)
            runSetup (s);

        if (thumbImage.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

            if (s.isVertical())
            {
                // Here the position is a pixel coordinate along the track. Subtracting the anchor
                // puts the cap's anchor point, not its top edge, on that pixel.
                g.drawImageTransformed (thumbImage, juce::AffineTransform::translation (0.0f, position - thumbAnchor.y));
                return;
            }

            if (drawsBandToPartner (kind))
            {
                // The partner cap's pixel position arrives as a property on the slider; when it is
                // absent the default of -1 means no bar is drawn.
                const double other = s.getProperties().getWithDefault ("otherCap", -1.0);

                if (other >= 0.0)
                {
                    const auto [bright, dark] = getKindColours (kind);
                    // Either cap may be the further one, so the ends are sorted: caps at 80 and 30
                    // give a bar from 30, 50 wide.
                    const float from = juce::jmin (position, (float) other), to = juce::jmax (position, (float) other);
                    g.setColour (dark.interpolatedWith (bright, 0.5f).withAlpha ((juce::uint8) 0x99));
                    g.fillRect (juce::Rectangle<float> (from, thumbAnchor.y - 2.0f, to - from, 4.0f));
                }
            }

            // The translucent colour set for the bar would otherwise make the cap image
            // translucent too.
            g.setOpacity (1.0f);
            g.drawImageTransformed (thumbImage, juce::AffineTransform::translation (position - thumbAnchor.x, 0.0f));
            return;
        }

        const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
        // Frames and plain shapes need a proportion, whereas the position passed in is in pixels,
        // so it is worked out again from the value.
        const auto proportion = (float) s.valueToProportionOfLength (s.getValue());

        if (frames.isEmpty())
        {
            // Pixels count downwards, so a vertical slider's proportion is flipped to put the
            // maximum at the top.
            drawWithoutImages (g, area, s.isVertical() ? 1.0f - proportion : proportion, false, s.isVertical());
            return;
        }

        drawFilmStripFrame (g, frames.getReference (frameIndexFor (proportion, frames.size())), area);
    }

    // Plain shapes in the kind's colours, for a control whose images are missing: a disc with a
    // pointer for knobs, a slot with a cap for faders (position 0..1 along the slot from its start).
    void SliderLAF::drawWithoutImages (juce::Graphics& g, juce::Rectangle<float> area, float position, bool rotary,
                                       bool vertical) const
    {
        const auto [bright, dark] = getKindColours (kind);

        if (rotary)
        {
            const auto disc = area.withSizeKeepingCentre (juce::jmin (area.getWidth(), area.getHeight()),
                                                          juce::jmin (area.getWidth(), area.getHeight()))
                                  .reduced (2.0f);
            g.setColour (dark);
            g.fillEllipse (disc);
            // Angles run clockwise from the top: position 0 points to 216 degrees, 0.5 straight up
            // at 360, and 1 to 504, which is 144. The sweep is 288 degrees.
            const float angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * position);
            const auto centre = disc.getCentre();
            const auto tip = centre.getPointOnCircumference (disc.getWidth() * 0.42f, angle);
            g.setColour (bright);
            g.drawLine ({ centre, tip }, 3.0f);
            return;
        }

        g.setColour (dark);

        if (vertical)
        {
            g.fillRect (area.withSizeKeepingCentre (4.0f, area.getHeight()));
            const float y = area.getY() + position * area.getHeight();
            g.setColour (bright);
            g.fillRoundedRectangle (area.withSizeKeepingCentre (area.getWidth() * 0.6f, 14.0f).withCentre ({ area.getCentreX(), y }), 3.0f);
        }
        else
        {
            g.fillRect (area.withSizeKeepingCentre (area.getWidth(), 4.0f));
            const float x = area.getX() + position * area.getWidth();
            g.setColour (bright);
            g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre ({ x, area.getCentreY() }));
        }
    }

    //==============================================================================================
    juce::Slider::SliderLayout SliderLAF::getSliderLayout (juce::Slider& s)
    {
        juce::Slider::SliderLayout layout;
        const int width = s.getWidth(), height = s.getHeight();
        auto area = juce::Rectangle<int> (0, 0, width, height);

        if (reservesLabelStrip)
        {
            // The label takes at most a third of the height, so a small slider keeps most of its
            // area for the knob.
            const int strip = juce::jmin (height / 3, labelHeight);
            area = { 0, 0, width, juce::jmax (height - strip, 0) };
            int labelTop = height - strip / 2 - labelLift - strip / 2;

            // With an inset the label sits right under the shrunken area and the lift no longer
            // counts. On a slider 60 by 100 with a strip of 20 and an inset of 5, the area is 50
            // by 70 at (5, 5) and the label starts at 75.
            if (knobInset > 0)
            {
                area = { knobInset, knobInset, juce::jmax (area.getWidth() - 2 * knobInset, 0),
                         juce::jmax (area.getHeight() - 2 * knobInset, 0) };
                labelTop = area.getBottom();
            }

            layout.textBoxBounds = { width / 2 - area.getWidth() / 2, labelTop, area.getWidth(), strip };
        }

        if (thumbImage.isValid())
        {
            if (s.isVertical())
            {
                // Shortens the track by the parts of the cap before and after its anchor, so the
                // whole cap stays inside the slider at both ends. A slider 165 high with a
                // 21-pixel cap anchored at 10.5 loses 10 at each end and keeps a track of 145. The
                // clamps stop a slider smaller than its cap from getting a negative length.
                const int top = roundHalfEven (thumbAnchor.y);
                const int below = roundHalfEven ((float) thumbImage.getHeight() - thumbAnchor.y);
                area = { area.getX(), area.getY() + top, area.getWidth(),
                         juce::jmax (juce::jmax (area.getHeight() - top, 0) - below, 0) };
            }
            else if (s.isHorizontal())
            {
                const int left = roundHalfEven (thumbAnchor.x);
                const int right = roundHalfEven ((float) thumbImage.getWidth() - thumbAnchor.x);
                area = { area.getX() + left, area.getY(), juce::jmax (juce::jmax (area.getWidth() - left, 0) - right, 0),
                         area.getHeight() };
            }
        }

        layout.sliderBounds = area;
        s.repaint();
        return layout;
    }

    juce::Label* SliderLAF::createSliderTextBox (juce::Slider& s)
    {
        auto* label = LookAndFeel_V4::createSliderTextBox (s);
        // Stored before styling because applyLabelStyle reads valueLabel. The slider takes
        // ownership of the returned label; this look only keeps a reference to it.
        valueLabel = label;
        applyLabelStyle (s);
        return label;
    }

    void SliderLAF::applyLabelStyle (juce::Slider&)
    {
        auto* label = valueLabel.getComponent();

        if (label == nullptr)
            return;

        label->setJustificationType (juce::Justification::centred);
        // Kept in a member because fillTextEditorBackground derives the editor's font from it.
        font = getInterFont (18.0f);
        label->setFont (font);
        label->setMinimumHorizontalScale (0.5f);     // the small knobs' labels are 45 units wide
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
        // Faders get an opaque black backing, the other kinds one of about 65 percent.
        label->setColour (juce::Label::backgroundColourId, juce::Colour (isFaderKind (kind) ? 0xff000000 : 0xa6000000));
        label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::black);
        label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
        label->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff1a5f94));
    }

    // Uses the editor's background paint as the moment to style it and fills nothing itself. An
    // editor 20 pixels high gets a font height of 19, and a change of height leads to one more
    // pass.
    void SliderLAF::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor& editor)
    {
        // Applied once: changing the editor's text repaints it, and that paint comes back here.
        const auto wanted = font.withHeight (juce::jlimit (0.1f, 10000.0f, 0.95f * (float) editor.getHeight()));

        if (editor.getJustificationType() == juce::Justification::centred && editor.getFont() == wanted)
            return;

        editor.setJustification (juce::Justification::centred);
        editor.applyFontToAllText (wanted, true);
        editor.applyColourToAllText (editor.findColour (juce::TextEditor::textColourId), true);
        editor.repaint();
    }

    //==============================================================================================
    bool SliderLAF::hasLabelToFade() const
    {
        return slider != nullptr && valueLabel != nullptr && labelsShown;
    }

    // Call this only once hasLabelToFade has returned true, because the slider pointer is used
    // without a check of its own.
    bool SliderLAF::isPointerOverSliderOrLabel() const
    {
        auto* s = slider.getComponent();

        for (auto& source : juce::Desktop::getInstance().getMouseSources())
        {
            // A touch that is not pressing is skipped, so the spot where a finger was last seen
            // doesn't hold the label up.
            if (source.isTouch() && ! source.isDragging())
                continue;

            auto* under = source.getComponentUnderMouse();

            if (under != nullptr && (under == s || s->isParentOf (under)))
                return true;
        }

        return false;
    }

    void SliderLAF::timerCallback (int timerId)
    {
        // The slider or label can go away while a timer runs; the timer then stops itself.
        if (! hasLabelToFade())
        {
            stopTimer (timerId);
            return;
        }

        auto& label = *valueLabel;
        // A single click opens the editor only when the label can be seen. Losing focus keeps the
        // typed text instead of discarding it.
        label.setEditable (label.getAlpha() >= 0.01f, false, false);

        switch (timerId)
        {
            case fadeInTimerId:
                // From fully hidden this takes five ticks, while the fade-out below takes about
                // ten.
                label.setAlpha (juce::jmin (1.0f, label.getAlpha() + 0.2f));

                if (label.getAlpha() >= 1.0f)
                    stopTimer (fadeInTimerId);
                break;

            case waitTimerId:
                // The wait timer keeps running while the pointer is over the slider or the label
                // is being edited, so this is checked again at every tick until both have ended.
                if (! isPointerOverSliderOrLabel() && ! label.isBeingEdited())
                {
                    stopTimer (waitTimerId);
                    startTimer (fadeOutTimerId, fadeOutMs);
                }
                break;

            case fadeOutTimerId:
                label.setAlpha (juce::jmax (0.0f, label.getAlpha() - 0.1f));

                if (label.getAlpha() <= 0.0f)
                {
                    stopTimer (fadeOutTimerId);
                    // Closes any editor still open on the hidden label and drops its contents.
                    label.hideEditor (true);
                }
                break;

            default:
                break;
        }
    }

    void SliderLAF::startFadeIn()
    {
        // Refreshes the text first, so the label doesn't appear with an outdated value.
        if (auto* s = attachedSlider.getComponent())
            s->updateText();

        // The other two timers must stop, or a fade-out would pull the alpha down while this one
        // raises it. The fade continues from the current alpha, so a half-faded label doesn't
        // jump.
        stopTimer (fadeOutTimerId);
        stopTimer (waitTimerId);
        startTimer (fadeInTimerId, fadeInMs);
    }

    void SliderLAF::mouseEnter (const juce::MouseEvent& e)
    {
        mousePosition = e.getPosition();

        if (repaintsOnEnterAndExit (kind) && attachedSlider != nullptr)
            attachedSlider->repaint();

        if (hasLabelToFade())
            startFadeIn();
    }

    void SliderLAF::mouseMove (const juce::MouseEvent& e)
    {
        mousePosition = e.getPosition();

        // The selector is redrawn on every move, not just on enter and exit, since the row under
        // the pointer can change within it.
        if (kind == shapeSelector && attachedSlider != nullptr)
            attachedSlider->repaint();

        // A move also cancels a pending wait or fade-out. On a label already at full alpha the new
        // fade-in ends after one tick.
        if (hasLabelToFade() && ! isTimerRunning (fadeInTimerId))
            startFadeIn();
    }

    void SliderLAF::mouseExit (const juce::MouseEvent& e)
    {
        mousePosition = e.getPosition();

        if (repaintsOnEnterAndExit (kind) && attachedSlider != nullptr)
            attachedSlider->repaint();

        // Starts the wait instead of the fade-out, because an exit is also reported when the
        // pointer passes from the slider to its label. The timer then checks where the pointer
        // really is.
        if (hasLabelToFade())
            startTimer (waitTimerId, waitMs);
    }

    void SliderLAF::mouseDown (const juce::MouseEvent& e)
    {
        mousePosition = e.getPosition();
        auto* s = attachedSlider.getComponent();

        // The velocity settings are chosen at each press because they depend on the button: with
        // the right button itself as the switching modifier, a right drag fulfils the condition by
        // being one.
        if (s == nullptr)
            return;

        // A left drag turns into a slow velocity drag while Ctrl is held; a right drag always is one.
        if (e.mods.isLeftButtonDown())
            s->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::ctrlModifier);
        else if (e.mods.isRightButtonDown())
            s->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::rightButtonModifier);
    }
}

//==================================================================================================
LAFs::SliderLAF* getSliderLAF (juce::Slider& slider)
{
    // Gives null when the slider uses another look-and-feel, so the result needs a check.
    return dynamic_cast<LAFs::SliderLAF*> (&slider.getLookAndFeel());
}

int getShapeIndexAt (juce::Component& component, float y)
{
    const auto* look = dynamic_cast<LAFs::SliderLAF*> (&component.getLookAndFeel());
    int index = 0;

    if (look != nullptr && look->thumbImage.isValid())
    {
        // The cap's travel spans three steps between four rows. A height of 140 with a 20-pixel
        // cap gives a step of 40, so with the anchor at 10 a y of 95 gives 2.125 and row 2. The
        // minimum of 1 avoids dividing by zero.
        const float step = juce::jmax ((float) (component.getHeight() - look->thumbImage.getHeight()) / 3.0f, 1.0f);
        index = (int) std::nearbyint ((y - look->thumbAnchor.y) / step);
    }
    else
    {
        // Four equal bands inside a 2-pixel margin; a component too small for them has only the first.
        const float band = (float) juce::jmax (component.getHeight() - 4, 0) * 0.25f;
        // At a height of 84 each band is 20, so a y of 65 gives 3.15 and row 3.
        index = band > 0.0f ? (int) ((y - 2.0f) / band) : 0;
    }

    // Points above the first row or below the last one count as that row.
    return juce::jlimit (0, 3, index);
}

int getShapeIndexUnderMouse (juce::Component& component)
{
    // Child components count as part of the selector here. The -1 tells "not over it" apart from
    // row 0, which getShapeIndexAt would return for any point above.
    if (! component.isMouseOver (true))
        return -1;

    return getShapeIndexAt (component, (float) component.getMouseXYRelative().y);
}
