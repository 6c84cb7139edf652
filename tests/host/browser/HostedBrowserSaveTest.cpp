#include "host/HostedBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <memory>

// Saving a preset through the plug-in's real window as a user does it: the preset bar's name opens
// the browser, SAVE AS opens its panel, the name is typed and Return saves; the preset file then
// stands in the bank. The pointer, the buttons and the keys go through the X server's test
// extension, so the plug-in gets them as it gets a user's; every step waits for what it caused
// (a pixel, a file), never for a time.

namespace
{
    // Neither this program nor the plug-in is a JUCE application, so nothing else installs an X
    // error handler and Xlib's default one ends the process; a server without a window manager
    // refuses properties only a window manager makes (BadAtom), which is no fault of the window.
    int reportXError (Display* display, XErrorEvent* event)
    {
        constexpr int changePropertyRequest = 18, getPropertyRequest = 20;

        if (event->error_code == BadAtom
            && (event->request_code == changePropertyRequest || event->request_code == getPropertyRequest))
            return 0;

        char text[256] {};
        XGetErrorText (display, event->error_code, text, (int) sizeof (text));
        ADD_FAILURE() << "X error: " << text << " (request " << (int) event->request_code << ")";
        return 0;
    }

    // Runs the message loop (the plug-in's events too) until done() holds; false when it did not
    // within the limit, which only a broken step reaches.
    bool pumpUntil (const std::function<bool()>& done, int limitMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return true;
    }

    // The test's own connection to the server: pixels read back, pointer, buttons and keys sent.
    struct UserAtTheServer
    {
        UserAtTheServer() : display (XOpenDisplay (nullptr)) {}
        ~UserAtTheServer() { if (display != nullptr) XCloseDisplay (display); }

        juce::Colour pixelAt (juce::Point<int> screen) const
        {
            XImage* image = XGetImage (display, DefaultRootWindow (display), screen.x, screen.y, 1, 1, AllPlanes, ZPixmap);

            if (image == nullptr)
                return {};

            const auto pixel = XGetPixel (image, 0, 0);
            XDestroyImage (image);
            return juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                 (juce::uint8) (pixel & 0xff));
        }

        void click (juce::Point<int> screen) const
        {
            XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
            XTestFakeButtonEvent (display, Button1, True, CurrentTime);
            XTestFakeButtonEvent (display, Button1, False, CurrentTime);
            XFlush (display);
        }

        void press (KeySym keySym) const
        {
            const auto keyCode = XKeysymToKeycode (display, keySym);
            XTestFakeKeyEvent (display, keyCode, True, CurrentTime);
            XTestFakeKeyEvent (display, keyCode, False, CurrentTime);
            XFlush (display);
        }

        // Lower-case letters, digits and spaces, one key each.
        void type (const juce::String& text) const
        {
            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                press (c == ' ' ? (KeySym) XK_space : (KeySym) c);
            }
        }

        Display* display;
    };

    bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // In editor coordinates at the design size (the browser stands at (120, 30)).
    const juce::Point<int> delayAKnob { 240, 196 };
    const juce::Point<int> barName { 140, 16 };
    const juce::Point<int> inBrowser { 324, 200 };           // between the browser's two lists
    const juce::Point<int> saveAsButton { 419, 346 };
    const juce::Point<int> inSavePanel { 340, 304 };         // the panel's own fill, left of its buttons
    const juce::Colour browserColour (0xff252525), savePanelColour (0xff2a2a2a);

    class HostedBrowserSave : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { XSetErrorHandler (reportXError); }

        void SetUp() override
        {
            ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under an X server (the test command uses xvfb-run)";
            ASSERT_NE (user.display, nullptr);
            const auto description = describeBuiltBundle();
            ASSERT_NE (description, nullptr) << "no single plug-in found in " << N75_VST3_BUNDLE;

            juce::VST3PluginFormat format;
            juce::String error;
            plugin = format.createInstanceFromDescription (*description, 48000.0, 512, error);
            ASSERT_NE (plugin, nullptr) << error.toStdString();

            editor.reset (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            window = std::make_unique<juce::Component>();
            window->setOpaque (true);
            window->addAndMakeVisible (*editor);
            window->setBounds (editor->getLocalBounds());
            window->addToDesktop (0);
            window->setVisible (true);
        }

        void TearDown() override
        {
            if (editor != nullptr)
                plugin->editorBeingDeleted (editor.get());

            editor.reset();
            window.reset();
            plugin.reset();
        }

        juce::Point<int> onScreen (juce::Point<int> editorPoint) const { return editor->localPointToGlobal (editorPoint); }

        bool shows (juce::Point<int> editorPoint, juce::Colour colour)
        {
            return pumpUntil ([&] { return near (user.pixelAt (onScreen (editorPoint)), colour); });
        }

        juce::String seenAt (juce::Point<int> editorPoint) const
        {
            return user.pixelAt (onScreen (editorPoint)).toDisplayString (false);
        }

        UserAtTheServer user;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::Component> window;
    };
}

//==================================================================================================
TEST_F (HostedBrowserSave, APresetSavedThroughTheWindowStandsInTheBank)
{
    // The bank of this program's HOME, which the plug-in shares; the loaded Default's folder, the
    // bank root, is the one on show when the browser opens.
    const auto bank = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile ("Documents/Corvane Tessly/N75 Skylane/Presets");
    const auto saved = bank.getChildFile ("window save 7.N75Preset");
    saved.deleteFile();

    // The window is up once the panel shows: its DELAY A knob is red.
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                const auto c = user.pixelAt (onScreen (delayAKnob));
                                return c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60;
                            }))
        << "the window never drew its panel: " << seenAt (delayAKnob);

    user.click (onScreen (barName));
    ASSERT_TRUE (shows (inBrowser, browserColour)) << "the browser did not open: " << seenAt (inBrowser);

    user.click (onScreen (saveAsButton));
    ASSERT_TRUE (shows (inSavePanel, savePanelColour)) << "SAVE AS opened no panel: " << seenAt (inSavePanel);

    user.type ("window save 7");
    user.press (XK_Return);

    EXPECT_TRUE (pumpUntil ([&] { return saved.existsAsFile(); })) << "nothing was saved in " << bank.getFullPathName();
    EXPECT_TRUE (pumpUntil ([&] { return ! near (user.pixelAt (onScreen (inSavePanel)), savePanelColour); }))
        << "the panel stayed open";
    EXPECT_GT (saved.getSize(), 0);
}
