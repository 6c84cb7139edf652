#include "GuiTest.h"

#include "windowkit/ToastMessage.h"

#include <gtest/gtest.h>

namespace
{
    struct ToastFixture : ::testing::Test
    {
        ToastFixture()
        {
            parent.setBounds (0, 0, 600, 200);
            parent.setVisible (true);
            button.setBounds (250, 90, 100, 20);
            parent.addAndMakeVisible (button);
        }

        bool running (int id) const { return toast.isTimerRunning (id); }

        // Fires a running timer once, as the message loop would.
        void fire (int id)
        {
            ASSERT_TRUE (running (id)) << "timer " << id;
            toast.timerCallback (id);
        }

        void fire (int id, int times)
        {
            for (int i = 0; i < times; ++i)
                fire (id);
        }

        void runToHold()
        {
            while (running (ToastMessage::fadeInTimerId))
                fire (ToastMessage::fadeInTimerId);

            ASSERT_TRUE (running (ToastMessage::holdTimerId));
        }

        guitest::DefaultFontLook defaults;
        juce::Component parent;
        juce::TextButton button { "under" };
        ToastMessage toast;
    };
}

TEST_F (ToastFixture, FadesInHoldsASecondAndFadesOut)
{
    EXPECT_FALSE (toast.isVisible());
    toast.show ("Saved.", parent);

    EXPECT_TRUE (toast.isVisible());
    EXPECT_EQ (toast.getParentComponent(), &parent);
    EXPECT_EQ (toast.getBounds(), parent.getLocalBounds());
    EXPECT_EQ (parent.getIndexOfChildComponent (&toast), parent.getNumChildComponents() - 1);
    EXPECT_TRUE (toast.isShowing());
    EXPECT_EQ (toast.getTimerInterval (ToastMessage::fadeInTimerId), 25);

    for (const auto expected : { 0.2f, 0.4f, 0.6f, 0.8f })
    {
        fire (ToastMessage::fadeInTimerId);
        EXPECT_NEAR (toast.getAlpha(), expected, 1.0e-5f);
    }

    fire (ToastMessage::fadeInTimerId);
    EXPECT_FLOAT_EQ (toast.getAlpha(), 1.0f);
    EXPECT_FALSE (running (ToastMessage::fadeInTimerId));
    EXPECT_EQ (toast.getTimerInterval (ToastMessage::holdTimerId), 1000);

    fire (ToastMessage::holdTimerId);
    EXPECT_FALSE (running (ToastMessage::holdTimerId));
    fire (ToastMessage::fadeOutTimerId, 4);
    EXPECT_TRUE (toast.isShowing());
    EXPECT_NEAR (toast.getAlpha(), 0.2f, 1.0e-5f);

    fire (ToastMessage::fadeOutTimerId);
    EXPECT_FALSE (toast.isShowing());
    EXPECT_EQ (toast.getText(), "");
    EXPECT_FLOAT_EQ (toast.getAlpha(), 0.0f);
    EXPECT_FALSE (running (ToastMessage::fadeOutTimerId));
    EXPECT_TRUE (toast.isVisible());     // it only stops painting

    toast.timerCallback (3);             // not the toast's
    EXPECT_FALSE (toast.isShowing());
}

// A message that arrives while the previous one fades out owns the toast: the fade-out stops, the
// new one fades in from where the old one was and holds for its full second.
TEST_F (ToastFixture, AMessageDuringTheFadeOutFadesInAndHoldsInFull)
{
    toast.show ("first", parent);
    runToHold();
    fire (ToastMessage::holdTimerId);
    fire (ToastMessage::fadeOutTimerId, 2);
    EXPECT_NEAR (toast.getAlpha(), 0.6f, 1.0e-5f);

    toast.show ("second", parent);
    EXPECT_FALSE (running (ToastMessage::fadeOutTimerId));
    EXPECT_FALSE (running (ToastMessage::holdTimerId));
    EXPECT_EQ (toast.getText(), "second");

    fire (ToastMessage::fadeInTimerId);
    EXPECT_NEAR (toast.getAlpha(), 0.8f, 1.0e-5f);
    fire (ToastMessage::fadeInTimerId);
    EXPECT_FLOAT_EQ (toast.getAlpha(), 1.0f);
    EXPECT_TRUE (running (ToastMessage::holdTimerId));
    EXPECT_EQ (toast.getTimerInterval (ToastMessage::holdTimerId), 1000);
    EXPECT_FALSE (running (ToastMessage::fadeOutTimerId));
    EXPECT_TRUE (toast.isShowing());
}

TEST_F (ToastFixture, AMessageDuringTheHoldReplacesTheTextAndHoldsAgain)
{
    toast.show ("first", parent);
    runToHold();

    toast.show ("second", parent);
    EXPECT_EQ (toast.getText(), "second");
    EXPECT_FALSE (running (ToastMessage::holdTimerId));
    fire (ToastMessage::fadeInTimerId);          // already at full strength: the hold starts again
    EXPECT_FLOAT_EQ (toast.getAlpha(), 1.0f);
    EXPECT_TRUE (running (ToastMessage::holdTimerId));
    EXPECT_FALSE (running (ToastMessage::fadeInTimerId));
}

TEST_F (ToastFixture, TheBoxIsTwiceTheTextWideAndCentred)
{
    const auto measured = [] (const juce::String& s)
    {
        juce::TextLayout layout;
        layout.createLayout (juce::AttributedString (s), 1.0e6f);
        return layout.getWidth();
    };

    toast.show ("short", parent);
    const auto tw = measured ("short");
    EXPECT_EQ (toast.getBox(), juce::Rectangle<int> ((int) (300.0f - tw), 87, (int) (2.0f * tw), 25));

    // A note as long as a note may be keeps that look, even when it is wider than the parent.
    const auto longest = juce::String::repeatedString ("W", ToastMessage::shortNoteLength);
    toast.show (longest, parent);
    EXPECT_EQ (toast.getBox().getWidth(), (int) (2.0f * measured (longest)));
    EXPECT_EQ (toast.getBox().getHeight(), 25);
    EXPECT_FLOAT_EQ (toast.getTextHeight(), 17.5f);

    // The box is known at once, so the first fade tick repaints the whole new message.
    const auto longer = juce::String::repeatedString ("longer ", 12);
    toast.show (longer, parent);
    EXPECT_TRUE (parent.getLocalBounds().contains (toast.getBox()));

    toast.show ({}, parent);
    EXPECT_EQ (toast.getBox().getWidth(), 0);
    runToHold();                               // an empty message still runs the whole cycle
}

TEST_F (ToastFixture, PaintsADarkBoxWithWhiteTextAndNothingElse)
{
    toast.show ("A message", parent);
    runToHold();
    const auto image = guitest::snapshot (toast);
    const auto box = toast.getBox();

    const auto inBox = image.getPixelAt (box.getX() + 3, box.getCentreY());
    EXPECT_TRUE (guitest::colourNear (inBox, juce::Colours::black.withAlpha (0.8f), 2));
    EXPECT_EQ (image.getPixelAt (box.getX() - 3, box.getCentreY()).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (box.getCentreX(), box.getY() - 3).getAlpha(), 0);

    int white = 0;

    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            white += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;

    EXPECT_GT (white, 20);
}

TEST_F (ToastFixture, ClicksReachTheControlsUnderIt)
{
    toast.show ("over the button", parent);
    runToHold();
    EXPECT_EQ (parent.getComponentAt (300, 100), &button);
}

//==================================================================================================
// A sentence is held long enough to read and drawn large enough to read, at every scale of the
// window; a note keeps its look. The parent is the size of the panel, whose scale is half the
// window's width over the design width (571, 1142 and 2284 pixels wide).

TEST_F (ToastFixture, ASentenceHoldsForItsReadingTimeAndIsReadableAtEveryScale)
{
    const juce::String sentence ("The footswitch now drives MUTE, but Footswitch.txt could not be written, so other "
                                 "instances and the next session will not know it.");
    ASSERT_GT (sentence.length(), 120);
    const juce::String note ("Saved.");

    juce::Component panel;
    panel.setBounds (0, 0, 2284, 744);

    for (const float scale : { 0.25f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (scale);
        panel.setTransform (juce::AffineTransform::scale (scale));

        toast.show (sentence, panel);
        runToHold();
        EXPECT_EQ (toast.getTimerInterval (ToastMessage::holdTimerId), 1000 + sentence.length() * 1000 / 15);
        EXPECT_GE (toast.getTextHeight() * toast.getScreenScale(), 11.0f);
        EXPECT_TRUE (panel.getLocalBounds().contains (toast.getBox()));     // wrapped, not cut

        // White text inside the box and nowhere else.
        const auto image = guitest::snapshot (toast);
        const auto box = toast.getBox();
        int inside = 0, outside = 0;

        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                if (image.getPixelAt (x, y).getBrightness() > 0.9f)
                    ++(box.contains (x, y) ? inside : outside);

        EXPECT_GT (inside, 50);
        EXPECT_EQ (outside, 0);

        toast.show (note, panel);
        runToHold();
        EXPECT_EQ (toast.getTimerInterval (ToastMessage::holdTimerId), 1000);
        EXPECT_FLOAT_EQ (toast.getTextHeight(), 17.5f);
        EXPECT_EQ (toast.getBox().getHeight(), 25);
    }
}

// A note that announces something lasting stays while it lasts.
TEST_F (ToastFixture, ANoteHoldsAtLeastAsLongAsItsCallerAsks)
{
    toast.show ("Press your footswitch now", parent, 2300);
    runToHold();
    EXPECT_EQ (toast.getTimerInterval (ToastMessage::holdTimerId), 2300);

    // A sentence whose reading takes longer keeps its reading time.
    const auto sentence = juce::String::repeatedString ("Read this. ", 10);
    toast.show (sentence, parent, 2300);
    runToHold();
    EXPECT_EQ (toast.getTimerInterval (ToastMessage::holdTimerId), ToastMessage::readingHoldMs (sentence));
    EXPECT_GT (ToastMessage::readingHoldMs (sentence), 2300);
}
