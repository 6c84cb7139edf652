/*
 * Drives the plug-in's editor in a real X window under a running window manager and judges it by
 * the pixels on screen. The environment starts the manager, and each test then loads the bundle
 * and opens, resizes and closes the window through the fixture. Drawing and window changes arrive
 * asynchronously, so most checks poll through pumpUntil until a condition holds or time runs out.
 * Points are given in design coordinates and mapped to the screen just before use.
 */
#include "host/HostedWindow.h"

#include "host/HostedBundle.h"

namespace realwindow
{
    bool pumpUntil (const std::function<bool()>& done)
    {
        return pumpUntil (done, eventTimeoutMs);
    }

    // Each channel may differ by up to the tolerance, inclusive. Alpha is ignored.
    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Red must lead both other channels by more than 60: (200, 100, 120) passes, (160, 100, 90)
    // does not, as its lead over green is exactly 60.
    bool isRed (juce::Colour c)
    {
        return c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60;
    }

    //==============================================================================================
    void WindowManagerEnvironment::SetUp()
    {
        // Installed before the manager starts, so X errors reported from then on become test
        // failures.
        installXErrorHandler ([] (const std::string& error) { ADD_FAILURE() << error; });
        const auto problem = manager.start (N75_OPENBOX);
        ASSERT_TRUE (problem.empty()) << problem;
    }

    void WindowManagerEnvironment::TearDown()
    {
        manager.stop();
    }

    //==============================================================================================
    void HostedWindowTest::SetUp()
    {
        // Checked from the outside in, so the message names the first thing missing: display,
        // connection, window manager, bundle, then instance.
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under an X server (the test command uses xvfb-run)";
        ASSERT_TRUE (x.isOpen());
        ASSERT_TRUE (WindowManager::isAnnounced (x.display)) << "no window manager runs";

        const auto description = describeBuiltBundle();
        ASSERT_NE (description, nullptr) << "no single plug-in found in " << N75_VST3_BUNDLE;

        juce::VST3PluginFormat format;
        juce::String error;
        plugin = format.createInstanceFromDescription (*description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error.toStdString();
    }

    void HostedWindowTest::TearDown()
    {
        // The editor has to go before the plug-in that created it. GoogleTest also calls this
        // after a failed SetUp, where no editor exists and closeWindow returns at once.
        closeWindow();
        plugin.reset();
    }

    juce::AudioProcessorEditor& HostedWindowTest::openWindow()
    {
        editor.reset (plugin->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        window = showInWindowOfItsOwn (*editor);

        EXPECT_TRUE (showsRed (delayAKnob)) << "the panel was not drawn: " << seenAt (delayAKnob);
        // Looked up by a screen position inside the panel, so it must wait until the panel is
        // drawn.
        pluginWindow = x.windowAt (onScreen (delayAKnob));
        return *editor;
    }

    void HostedWindowTest::closeWindow()
    {
        if (editor == nullptr)
            return;

        // The order matters: pending host events settle first, then the processor is told while
        // the editor still exists, and the surrounding window goes last.
        EXPECT_TRUE (settleHost (eventTimeoutMs));
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        window.reset();

        // Waits for the X window itself to disappear, since destroying the C++ objects does not
        // prove that it has.
        EXPECT_TRUE (pumpUntil ([&] { return ! x.windowExists (pluginWindow); })) << "the plug-in's window stayed";
        pluginWindow = 0;
    }

    void HostedWindowTest::hostResize (int width, int height)
    {
        editor->setSize (width, height);
        // Uses the size the editor ended up with, which may differ from the one requested if the
        // editor limits it.
        window->setSize (editor->getWidth(), editor->getHeight());
        EXPECT_TRUE (pumpUntil ([&] { return x.windowSize (pluginWindow) == editor->getLocalBounds(); }))
            << "the plug-in's window stayed at " << x.windowSize (pluginWindow).toString();
        EXPECT_TRUE (settleHost (eventTimeoutMs));
    }

    juce::Point<int> HostedWindowTest::onScreen (juce::Point<int> designPoint) const
    {
        // The scale comes from the width alone. At twice the design width, design point (10, 20)
        // becomes (20, 40) in the editor before it is moved to screen coordinates.
        const auto scale = (float) editor->getWidth() / (float) designWidth;
        return editor->localPointToGlobal ((designPoint.toFloat() * scale).roundToInt());
    }

    juce::Rectangle<int> HostedWindowTest::onScreen (juce::Rectangle<int> designArea) const
    {
        return designArea + onScreen (juce::Point<int>());
    }

    juce::Colour HostedWindowTest::pixelAt (juce::Point<int> designPoint) const
    {
        return x.pixelAt (onScreen (designPoint));
    }

    juce::String HostedWindowTest::seenAt (juce::Point<int> designPoint) const
    {
        return pixelAt (designPoint).toDisplayString (false);
    }

    bool HostedWindowTest::shows (juce::Point<int> designPoint, juce::Colour colour)
    {
        // The pixel is read again on each poll, so a late repaint still counts.
        return pumpUntil ([&] { return near (pixelAt (designPoint), colour); });
    }

    bool HostedWindowTest::showsRed (juce::Point<int> designPoint)
    {
        return pumpUntil ([&] { return isRed (pixelAt (designPoint)); });
    }

    bool HostedWindowTest::changesFrom (juce::Point<int> designPoint, juce::Colour before)
    {
        return pumpUntil ([&] { return ! near (pixelAt (designPoint), before); });
    }

    bool HostedWindowTest::showsIn (juce::Rectangle<int> designArea, const std::function<bool (juce::Colour)>& test)
    {
        return pumpUntil ([&] { return x.anyPixelIn (onScreen (designArea), test); });
    }

    bool HostedWindowTest::showsNoneIn (juce::Rectangle<int> designArea, const std::function<bool (juce::Colour)>& test)
    {
        // Succeeds at the first poll without a match; it does not prove that none appears later.
        return pumpUntil ([&] { return ! x.anyPixelIn (onScreen (designArea), test); });
    }

    juce::AudioProcessorParameter* HostedWindowTest::findParameter (const juce::String& name) const
    {
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (256) == name)
                return parameter;

        return nullptr;
    }

    bool HostedWindowTest::reaches (juce::AudioProcessorParameter& parameter, float value)
    {
        // Allows a small difference, as a value set by mouse or host may not arrive as exactly the
        // same float.
        return pumpUntil ([&] { return std::abs (parameter.getValue() - value) < 1.0e-4f; });
    }
}
