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

    // The box is known at once, so the first fade tick repaints the whole new message.
    const auto longer = juce::String::repeatedString ("longer ", 12);
    toast.show (longer, parent);
    EXPECT_EQ (toast.getBox().getWidth(), (int) (2.0f * measured (longer)));
    EXPECT_LT (toast.getBox().getX(), 0);      // wider than the parent: clipped by it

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
