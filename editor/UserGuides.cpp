#include "editor/UserGuides.h"

#include "editor/ProductSettings.h"
#include "editor/SettingsMenu.h"
#include "storage/Platform.h"

namespace
{
    // The suffixes of the user guides in the order of userguides::Files.
    constexpr const char* suffixes[] { "EN_D.pdf", "DE_D.pdf", "JA_D.pdf", "EN.pdf", "DE.pdf", "JA.pdf" };
}

userguides::Files userguides::locate()
{
    Files files;

    for (size_t i = 0; i < files.size(); ++i)
        files[i] = platform::userGuideFile (suffixes[i]);

    return files;
}

int userguides::indexForMenuRow (int id)
{
    using namespace settingsmenu;

    switch (id)
    {
        case englishScreenGuide:    return 0;
        case germanScreenGuide:     return 1;
        case japaneseScreenGuide:   return 2;
        case englishPrintGuide:     return 3;
        case germanPrintGuide:      return 4;
        case japanesePrintGuide:    return 5;
        default:                    return -1;
    }
}

juce::String userguides::notFoundTitle()
{
    return juce::String (productName) + " - User Guide";
}

juce::String userguides::notFoundText()
{
    // The folder named is the one the guides are looked for in.
    return "User Guide PDF not found on this machine.\n\nRun the installer to stage the PDFs, or place the files "
           "at:\n"
         + platform::userGuidesFolder().getFullPathName() + "/";
}

//==================================================================================================
userguides::NotFoundDialog::NotFoundDialog (const PhosphorTheme& theme)
    : juce::DialogWindow (notFoundTitle(), theme.baseColour, true, false)
{
    auto label = std::make_unique<juce::Label>();
    label->setSize (contentWidth, contentHeight);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, theme.getPhosphorColour (0.85f));
    label->setText (notFoundText(), juce::dontSendNotification);

    // The frame first, so the window is sized around the content as it will be framed.
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setContentOwned (label.release(), true);
}

void userguides::NotFoundDialog::closeButtonPressed()
{
    setVisible (false);
}
