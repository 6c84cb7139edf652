/*
 * Builds the plugin's editor window, decides its size, lays out its children and paints its
 * background. The constructor runs a chain of steps whose order matters: the stored width is read
 * before layout can overwrite it, and the children exist before the initial size is applied.
 * Layout uses fixed design coordinates and one scale, window width over design width, applied to
 * the children as transforms. Each layout pass writes the window width back into the processor's
 * state, where the next editor finds it.
 */
#include "editor/PluginEditor.h"

#include "editor/EditorSizing.h"
#include "processor/PluginProcessor.h"
#include "storage/PresetFile.h"

// Construction, destruction, the window's size rules, layout and painting.

namespace
{
    constexpr const char* bankBarHelpText = "Click to browse presets. Arrows step through them.";

    juce::AudioProcessorEditor* createPluginEditor (PluginProcessor& processor)
    {
        return new PluginEditor (processor);
    }
}

void installPluginEditorFactory()
{
    // The processor receives just a function pointer, so it can create an editor without naming
    // the PluginEditor class.
    PluginProcessor::setEditorFactory (&createPluginEditor);
}

//==================================================================================================
PluginEditor::PluginEditor (PluginProcessor& owner, Surroundings around)
    : juce::AudioProcessorEditor (owner),
      pluginProcessor (owner),
      stateHadNoWidth (owner.stateHasNoWindowWidth()),
      panel (owner),
      versionWindow (owner, theme),
      surroundings (std::move (around))
{
    setUpHelpStrip();
    // Has to come before the window gets a size: resized() ends by storing the current width over
    // this value. stateHadNoWidth is taken in the initialiser list, ahead of that same write.
    const int storedWidth = readStoredWindowWidth();

    // Loaded this early because showInitialPresetName() and takeInitialBaseline() below read the
    // preset's name and values from the processor.
    if (PluginProcessor::loadsStartupPresetAtFirstEditor (pluginProcessor.wrapperType, stateHadNoWidth))
        pluginProcessor.loadDefaultPresetAtStart();

    takeLooks();
    addPanel();
    addAbKeys();
    wirePanelHooks();
    addStripAndOverlays();
    addBrowserAndBar();
    showInitialPresetName();
    wireBrowserAndBar();

    resized();
    listenToOverlays();
    userGuideFiles = userguides::locate();

    // The first real layout, run when the children are in place, since setSize() leads straight
    // into resized().
    applyInitialSize (storedWidth);
    startTimers();
    refreshLabelsMode();
    takeInitialBaseline();
    showStartupMessage();
    // Stays behind the steps that add children, because it reaches only the buttons present when
    // it runs.
    disableButtonFocus (*this);
}

PluginEditor::~PluginEditor()
{
    // Leaves the shown name with the processor, which outlives the editor; showInitialPresetName()
    // asks for it first when the window opens again.
    if (bankBar != nullptr)
        pluginProcessor.setCurrentSlotName (bankBar->presetName);

    inlineMenu.dismiss();
    versionWindow.removeComponentListener (this);
    modKeysCard.removeComponentListener (this);
    bankBrowser->removeComponentListener (this);
    stopTimer (stateTimerId);
    // JUCE expects that no component still points to a LookAndFeel when that object is destroyed.
    setLookAndFeel (nullptr);
}

//==================================================================================================
// The constructor's steps.

void PluginEditor::setUpHelpStrip()
{
    tooltipStrip.setAlpha (1.0f);
    tooltipStrip.setInterceptsMouseClicks (false, false);
    // Reads the flag on each call, so switching tooltips on or off needs no new wiring.
    tooltipStrip.helpLinesOn = [] { return tooltipsEnabled.load(); };
    // The null check is needed because this is set up before addBrowserAndBar() creates the
    // browser.
    tooltipStrip.isCovered = [this] { return bankBrowser != nullptr && bankBrowser->isVisible(); };
}

int PluginEditor::readStoredWindowWidth() const
{
    const juce::ScopedLock sl (pluginProcessor.lock);
    // Read under the processor's lock, as storeWindowWidth() writes under it. A missing property
    // gives 0, which applyInitialSize() takes as no stored width.
    return (int) pluginProcessor.apvts.state.getProperty (PresetKeys::windowWidth, 0);
}

void PluginEditor::takeLooks()
{
    fontLookAndFeel->makeDesktopDefault();
    // Set on the editor itself, so children without a look of their own inherit it, including
    // those added later.
    setLookAndFeel (&phosphorLookAndFeel);
}

void PluginEditor::addPanel()
{
    addAndMakeVisible (panel);
    // With false the editor hears mouse events on the panel itself but not those on the panel's
    // children.
    panel.addMouseListener (this, false);
    panel.onSettingsClicked = [this] { showSettingsMenu(); };
}

void PluginEditor::addAbKeys()
{
    setAbButtonStyle (abKey, abKeyLook);
    setAbButtonStyle (copyKey, copyKeyLook);
    copyKey.setClickingTogglesState (false);
    abKey.setTitle ("A/B compare");
    copyKey.setTitle ("Copy to the other slot");
    updateAbButtons (pluginProcessor.abSlots.currentIndex());
    registerKeyHelpLines();
}

void PluginEditor::wirePanelHooks()
{
    panel.onHelpText = [this] (const juce::String& text) { showHelpText (text); };
    panel.onMidiMapEdited = [this] (bool on)
    {
        // Only switching on is handled here; switching off does not stop the timer at this point.
        if (on)
            startTimer (midiLearnTimerId, midiLearnTimerMs);
    };

    // MIDI learn lives in the processor and may already be running when a new editor opens. The
    // hook above reports changes only, so the timer is started here for that case.
    if (pluginProcessor.midiMap.learnActive.load())
        startTimer (midiLearnTimerId, midiLearnTimerMs);
}

void PluginEditor::addStripAndOverlays()
{
    addAndMakeVisible (tooltipStrip);
    addChildComponent (versionWindow);
    versionWindow.link.open = [this] (const juce::String& address)
    {
        openOnDesktop (address, "the maker's web page in your web browser");
    };

    // Children added later lie above earlier ones, so the backdrop goes in before the card it
    // belongs behind. Both are added hidden.
    addChildComponent (modKeysCard.backdrop);
    addChildComponent (modKeysCard);
    // Given before the first sized layout, so that getFittedSize() in resized() measures the real
    // rows.
    modKeysCard.setSections (buildModKeysSections());
}

void PluginEditor::addBrowserAndBar()
{
    bankBrowser = std::make_unique<CTBankBrowser> (&pluginProcessor);
    addChildComponent (*bankBrowser);
    // The bar holds a plain pointer to the browser, so the browser is made first and has to stay
    // alive while the bar uses it.
    bankBar = std::make_unique<CTBankBar> (&pluginProcessor, bankBrowser.get());
    addAndMakeVisible (*bankBar);
    // Added after the browser and bar, so an open menu lies above them.
    addChildComponent (inlineMenu.backdrop);
    addChildComponent (inlineMenu);
}

void PluginEditor::showInitialPresetName()
{
    // The current slot's name wins, and the loaded preset's name is the fallback. If both are
    // empty, the bar and browser keep their own initial state.
    auto name = pluginProcessor.getCurrentSlotName();

    if (name.isEmpty())
        name = pluginProcessor.getLoadedPresetName();

    if (name.isNotEmpty())
    {
        bankBar->setPresetName (name);
        bankBrowser->setLoadedName (name);
    }
}

void PluginEditor::wireBrowserAndBar()
{
    panel.addHelpText (bankBar.get(), [] { return juce::String (bankBarHelpText); });

    bankBar->onStep = [this] (int delta)
    {
        if (bankBrowser != nullptr)
            bankBrowser->stepPreset (delta);
    };

    bankBar->onNameClicked = [this]
    {
        if (bankBrowser != nullptr)
            bankBrowser->setOpen (! bankBrowser->isVisible());
    };

    bankBrowser->onPresetLoaded = [this] (const juce::String& name) { loadedPresetNameChanged (name); };

    bankBrowser->onPresetNameChanged = [this] (const juce::String& name)
    {
        if (bankBar != nullptr)
            bankBar->setPresetName (name);

        bankBrowser->setLoadedName (name);
    };

    bankBrowser->onStatus = [this] (const juce::String& text) { showStatusMessage (text, browserStatusMs); };
    bankBrowser->fitsHelpLine = [this] (const juce::String& text) { return fitsTooltipStrip (text); };
}

// The overlays tell by their visibility that they closed; the browser's tells the strip whether
// it is covered.
void PluginEditor::listenToOverlays()
{
    // The destructor removes these same three registrations; a new overlay needs both halves.
    versionWindow.addComponentListener (this);
    modKeysCard.addComponentListener (this);
    bankBrowser->addComponentListener (this);
}

void PluginEditor::applyInitialSize (int storedWidth)
{
    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    applySizeLimits();
    // The default width is looked up only if there is no stored one; otherwise 0 is passed in its
    // place.
    const auto size = editorsize::computeInitialSize (storedWidth, storedWidth >= 1 ? 0 : readDefaultWindowWidth(),
                                                      findDisplayUserArea());
    setSize (size.x, size.y);
    // JUCE calls resized() only when the size really changes. Going one unit up and back, say 960
    // to 961 to 960, forces two layouts even if the window already had this size, and the last one
    // stores the intended width.
    setSize (size.x + 1, size.y + 1);
    setSize (size.x, size.y);
}

void PluginEditor::startTimers()
{
    startTimer (displayTimerId, displayTimerMs);
    startTimer (stateTimerId, stateTimerMs);
}

void PluginEditor::takeInitialBaseline()
{
    // The counter is read before the baseline, so a preset load that raises it later differs from
    // the value seen.
    presetLoadCounterSeen = pluginProcessor.presetLoadCounter.load();
    baseline = pluginProcessor.getPresetBaseline();

    // Falls back step by step: the processor's baseline, then the current slot's values, then a
    // capture of the present state.
    if (baseline.empty())
        baseline = pluginProcessor.getCurrentSlotValues();

    if (baseline.empty())
        captureBaseline();

    updateChangedMark();
}

void PluginEditor::showStartupMessage()
{
    if (const auto message = pluginProcessor.takeStartupMessage(); message.isNotEmpty())
        showStatusMessage (message, startupMessageMs);
}

// Walks the whole tree below component, buttons' own children included, so a click on one of these
// buttons does not give it the keyboard focus.
void PluginEditor::disableButtonFocus (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setWantsKeyboardFocus (false);

        disableButtonFocus (*child);
    }
}

//==================================================================================================
// Size.

const juce::Displays::Display* PluginEditor::findEditorDisplay() const
{
    // Tries the display under the window, then the one under the mouse pointer, which serves a
    // window not yet showing, then the primary one. The result can be null; findDisplayUserArea()
    // then uses the total bounds.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto onScreen = getScreenBounds();

    if (isShowing() && ! onScreen.isEmpty())
        if (auto* display = displays.getDisplayForRect (onScreen))
            return display;

    if (auto* display = displays.getDisplayForPoint (juce::Desktop::getMousePosition()))
        return display;

    return displays.getPrimaryDisplay();
}

juce::uint32 PluginEditor::now() const
{
    // A clock supplied in surroundings takes precedence over the system's, just as a supplied
    // display area does in findDisplayUserArea().
    return surroundings.millisecondCounter ? surroundings.millisecondCounter() : juce::Time::getMillisecondCounter();
}

juce::Rectangle<int> PluginEditor::findDisplayUserArea() const
{
    if (surroundings.displayUserArea)
        return surroundings.displayUserArea();

    if (auto* display = findEditorDisplay())
        return display->userArea;

    return juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
}

void PluginEditor::applySizeLimits()
{
    // Remembered so that moved() can tell whether the window has reached a display with a
    // different usable area.
    displayArea = findDisplayUserArea();
    const auto limits = editorsize::computeLimits (displayArea);

    setResizeLimits (limits.minimumWidth, limits.minimumHeight, limits.maximumWidth, limits.maximumHeight);

    // Holds a size only if the current one breaks the new limits, so a window that fits is left
    // alone.
    if (const auto size = editorsize::shrinkToLimits ({ getWidth(), getHeight() }, limits))
        setSize (size->x, size->y);
}

void PluginEditor::moved()
{
    if (findDisplayUserArea() != displayArea)
        applySizeLimits();
}

//==================================================================================================
// Layout.

void PluginEditor::storeWindowWidth()
{
    const juce::ScopedLock sl (pluginProcessor.lock);
    // The null undo manager keeps window resizing out of the undo history.
    pluginProcessor.apvts.state.setProperty (PresetKeys::windowWidth, getWidth(), nullptr);
}

void PluginEditor::placeAbButton (int x, int width, juce::Button& key, LAFs::ButtonLAF& look)
{
    key.setBounds (x, 11, width, 46);
    // The bounds are in half design units, hence the factor 0.5: a key at x = 606 appears at 303
    // when the window has its design width. The look gets the unscaled size, as it draws before
    // the transform.
    key.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) designWidth * 0.5f));
    look.setMetrics (key.getWidth(), key.getHeight());
}

// Works in window units, without a transform. The panel takes 55 % of the width and 60 % of the
// height, but not less than a minimum that shrinks with windows below the design height. At k = 1
// a window 1000 wide gives 550, while one 700 wide would give 385 and so gets 420, placed at x =
// 140.
juce::Rectangle<int> PluginEditor::getMidiMapPanelBounds() const
{
    const auto round = [] (double x) { return juce::roundToInt (x); };
    const double W = getWidth(), H = getHeight();
    const double k = juce::jmin (H / designHeight, 1.0);
    const int minW = round (420.0 * k), margin = round (40.0 * k), minH = round (300.0 * k);

    int pw = round (0.55 * W);
    pw = pw >= minW ? juce::jmin (pw, juce::jmax (minW, (int) W - margin)) : minW;

    int ph = round (0.6 * H);
    ph = ph >= minH ? juce::jmin (ph, juce::jmax (minH, (int) H - margin)) : minH;

    return { ((int) W - pw) / 2, ((int) H - ph) / 2, pw, ph };
}

void PluginEditor::resized()
{
    // Nothing to lay out before the window has a size (a zero scale has no inverse).
    if (getWidth() < 1)
        return;

    // Two scales follow from this one: t for children laid out in design units and t2 for those in
    // half units. At 1.5 times the design width they are 1.5 and 0.75.
    const float s = (float) getWidth() / (float) designWidth;
    uiScale = s;
    const auto t = juce::AffineTransform::scale (s);
    const auto t2 = juce::AffineTransform::scale (s * 0.5f);

    panel.setBounds (0, 0, N75Panel::panelWidth, N75Panel::panelHeight);
    panel.setTransform (t2);
    tooltipStrip.setBounds (109, 697, 2057, 42);
    tooltipStrip.setTransform (t2);

    placeAbButton (606, 124, abKey, abKeyLook);
    placeAbButton (747, 83, copyKey, copyKeyLook);

    if (isMidiMapPanelVisible())
        midiMapPanel->setBounds (getMidiMapPanelBounds());

    versionWindow.setBounds ((designWidth - 614) / 2, 26, 614, 320);
    versionWindow.setTransform (t);

    // Fitted to the design area, not the window, so the text height does not depend on the
    // window's size; the transform does the scaling. The call also leaves the card's columns
    // measured for its paint(). Card and backdrop need the same transform to stay aligned.
    const auto card = modKeysCard.getFittedSize ({ 0, 0, designWidth, designHeight });
    modKeysCard.setBounds (designWidth / 2 - card.getWidth() / 2, designHeight / 2 - card.getHeight() / 2,
                           card.getWidth(), card.getHeight());
    modKeysCard.backdrop.setBounds (0, 0, designWidth, designHeight);
    modKeysCard.setTransform (t);
    modKeysCard.backdrop.setTransform (t);

    // The bar and browser are empty pointers until addBrowserAndBar(), and a layout can run before
    // that.
    if (bankBar != nullptr)
    {
        bankBar->setBounds (7, 6, 276, 21);
        bankBar->setTransform (t);
    }

    if (bankBrowser != nullptr)
    {
        bankBrowser->setBounds (120, 30, 720, 338);
        bankBrowser->setTransform (t);
    }

    // Only the scale is renewed; the menu keeps the bounds it already has.
    if (inlineMenu.isVisible())
    {
        inlineMenu.setTransform (t);
        inlineMenu.backdrop.setTransform (t);
    }

    if (toastLayer.isVisible())
        toastLayer.setTransform (t2);

    // The early return above keeps a window without a size from storing 0 here.
    storeWindowWidth();
}

//==================================================================================================
void PluginEditor::paint (juce::Graphics& g)
{
    // The stored image is used only while the info overlay is open; otherwise, or if there is no
    // valid image, the base colour fills the window.
    if (! isInfoOverlayOpen() || ! backdropImage.isValid())
    {
        g.fillAll (theme.baseColour);
        return;
    }

    g.drawImage (backdropImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    g.setColour (juce::Colour (0xff232323));
    // Follows setColour(), which would reset the alpha, and drawImage(), which would draw the
    // picture faded. The result is 80 % picture and 20 % dark grey: a white 255 becomes 0.8 * 255
    // + 0.2 * 35 = 211.
    g.setOpacity (0.2f);
    g.fillAll();
}
