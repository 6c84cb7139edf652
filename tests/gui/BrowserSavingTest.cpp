#include "BankFixture.h"

#include "support/FileLimits.h"

#include "processor/ParameterLayout.h"
#include "storage/Platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <optional>

// Saving from the browser as a user does it: SAVE and SAVE AS through their buttons and the
// SavePanel's keys (typed names, Return), the startup Default, and the description and tags of
// one preset; every refusal with its sentence and nothing changed on disk.

namespace
{
    using Key = juce::KeyPress;

    struct Saving : guitest::BankFixture
    {
        Saving() { browser->setOpen (true); }

        CTBankBrowser::SavePanel& panel() { return browser->savePanel; }

        void showFolderOf (const juce::File& file)
        {
            browser->refreshBank();
            ASSERT_TRUE (browser->showFolderOfPath (file.getFullPathName()));
        }

        void showFolderNamed (const juce::String& relativePath)
        {
            browser->refreshBank();
            const int folder = browser->getFolderIndex (getBankRoot().getChildFile (relativePath).getFullPathName());
            ASSERT_GE (folder, 0) << relativePath;
            browser->showFolder (folder);
        }

        void load (const juce::File& file)
        {
            showFolderOf (file);
            ASSERT_TRUE (browser->loadPresetAtRow (browser->listing.listedPaths().indexOf (file.getFullPathName()), false));
        }

        // The fields filled as a user types them, then Return where the caret stands.
        void typeIntoPanel (const juce::String& name, const juce::String& description, const juce::String& tags)
        {
            auto& p = panel();

            if (! p.nameEditor.isReadOnly())
            {
                p.nameEditor.selectAll();
                guitest::typeText (p.nameEditor, name);
            }

            for (auto* field : { &p.descriptionEditor, &p.tagsEditor })
                field->selectAll();

            guitest::typeText (p.descriptionEditor, description);
            guitest::typeText (p.tagsEditor, tags);
            p.descriptionEditor.onTextChange();
            p.tagsEditor.onTextChange();
        }

        void pressReturn() { guitest::pressKey (panel().nameEditor, Key (Key::returnKey)); }

        void saveAs (const juce::String& name, const juce::String& description = {}, const juce::String& tags = {})
        {
            guitest::click (browser->saveAsButton);
            ASSERT_TRUE (panel().isVisible());
            typeIntoPanel (name, description, tags);
            pressReturn();
        }

        void openSave()
        {
            guitest::click (browser->saveButton);
            ASSERT_TRUE (panel().isVisible()) << lastBrowserStatus();
        }

        juce::String lastBrowserStatus() const { return browser->status.statusText(); }

        PresetData read (const juce::File& file)
        {
            PresetData data;
            EXPECT_TRUE (readPresetFile (file, data)) << file.getFullPathName();
            return data;
        }

        float recirculation() const { return processor.apvts.getRawParameterValue (ParamIds::recircA)->load(); }

        void setRecirculation (float value)
        {
            auto* parameter = processor.apvts.getParameter (ParamIds::recircA);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // Every file below the bank root (hidden ones too) with its bytes and its time on disk.
        static std::map<juce::String, std::pair<juce::String, juce::int64>> bankOnDisk()
        {
            std::map<juce::String, std::pair<juce::String, juce::int64>> files;

            for (const auto& file : getBankRoot().findChildFiles (juce::File::findFiles, true, "*",
                                                                   juce::File::FollowSymlinks::no))
            {
                juce::MemoryBlock bytes;
                file.loadFileAsData (bytes);
                files[file.getRelativePathFrom (getBankRoot())] = { bytes.toBase64Encoding(),
                                                                    platform::modificationTimeNs (file) };
            }

            return files;
        }
    };

    const juce::String takenPad = "\"pad\" is taken here. Pick another name, or rename the other one first.";
}

//==================================================================================================
// SAVE AS.

TEST_F (Saving, SaveAsWritesANewPresetInTheFolderShownAndLoadsIt)
{
    addPreset ("Pads/Choir");
    showFolderNamed ("Pads");
    setRecirculation (0.625f);

    saveAs ("Slow Swell", "Long tail.", "warm, ,pad,");

    const auto file = getBankRoot().getChildFile ("Pads/Slow Swell.N75Preset");
    ASSERT_TRUE (file.existsAsFile()) << lastBrowserStatus();
    const auto data = read (file);
    EXPECT_EQ (data.note, "Long tail.");
    EXPECT_EQ (data.tags, juce::StringArray ({ "warm", "pad" }));
    EXPECT_FLOAT_EQ (data.values.at (ParamIds::recircA), 0.625f);

    EXPECT_EQ (loadedPath(), file.getFullPathName());
    EXPECT_EQ (browser->getLoadedName(), "Slow Swell");
    EXPECT_EQ (loads, juce::StringArray ({ "Slow Swell" }));
    EXPECT_EQ (browser->listing.listedPaths()[browser->getSelectedPresetRow()], file.getFullPathName());
    EXPECT_FALSE (panel().isVisible());
    EXPECT_EQ (lastBrowserStatus(), "Saved Slow Swell");
}

TEST_F (Saving, SaveAsRefusesANameTakenInAnyLetterCase)
{
    // Here "Pad" and "pad" could be two files; a preset bank must not hold both.
    const auto pad = addPreset ("Pad");
    showFolderOf (pad);
    const auto before = bankOnDisk();

    saveAs ("pad");

    EXPECT_EQ (lastBrowserStatus(), takenPad);
    EXPECT_EQ (panel().statusText, takenPad);
    EXPECT_TRUE (panel().isVisible());
    EXPECT_EQ (bankOnDisk(), before);
    EXPECT_TRUE (loadedPath().isEmpty());
}

TEST_F (Saving, SaveAsUnderTheLoadedPresetsOwnNameSaysSo)
{
    const auto pad = addPreset ("Pad");
    load (pad);
    const auto before = bankOnDisk();

    for (const auto* name : { "Pad", "PAD" })
    {
        saveAs (name);
        EXPECT_EQ (lastBrowserStatus(), "That IS the loaded preset. Use SAVE.") << name;
        browser->closeSavePanel();
    }

    EXPECT_EQ (bankOnDisk(), before);
}

TEST_F (Saving, SaveAsNeedsAFolderNotAView)
{
    const std::pair<const char*, std::function<void()>> views[] {
        { "Favorites", [this] { browser->showFavourites(); } },
        { "Search", [this] { browser->searchBox.setText ("pad", false); browser->runSearch(); } },
    };

    for (const auto& [view, show] : views)
    {
        show();
        guitest::click (browser->saveAsButton);
        EXPECT_EQ (lastBrowserStatus(), "Pick a folder on the left to save into; " + juce::String (view)
                                            + " is a view, not a folder. SAVE (overwrite the loaded preset) still works "
                                              "from here.");
        EXPECT_FALSE (panel().isVisible());
    }
}

//==================================================================================================
// SAVE.

TEST_F (Saving, SaveOverwritesTheLoadedPresetUnderItsOwnNameWithItsTexts)
{
    const auto lead = addPreset ("Keys/Lead", "Bright.", { "lead", "mono" });
    load (lead);
    setRecirculation (0.25f);

    openSave();
    auto& p = panel();
    EXPECT_EQ (p.nameLabel.getText(), "NAME (fixed - a different name is SAVE AS or RENAME)");
    EXPECT_TRUE (p.nameEditor.isReadOnly());
    EXPECT_EQ (p.nameEditor.getText(), "Lead");
    EXPECT_EQ (p.descriptionEditor.getText(), "Bright.");
    EXPECT_EQ (p.tagsEditor.getText(), "lead, mono");
    EXPECT_EQ (p.descriptionCounter.getText(), "193");
    EXPECT_EQ (p.tagCounter.getText(), "2 / 12");

    pressReturn();
    EXPECT_EQ (lastBrowserStatus(), "Saved Lead");
    EXPECT_FLOAT_EQ (read (lead).values.at (ParamIds::recircA), 0.25f);
    EXPECT_EQ (read (lead).tags, juce::StringArray ({ "lead", "mono" }));
    EXPECT_EQ (loads, juce::StringArray ({ "Lead", "Lead" }));

    // The record took the new file time: the next SAVE is no "change on disk".
    openSave();
    pressReturn();
    EXPECT_EQ (lastBrowserStatus(), "Saved Lead");
}

TEST_F (Saving, SaveWithoutALoadedPresetFileOpensNothing)
{
    guitest::click (browser->saveButton);
    EXPECT_EQ (lastBrowserStatus(), "Nothing loaded to overwrite. Use SAVE AS (or load a preset first).");
    EXPECT_FALSE (panel().isVisible());

    const auto lead = addPreset ("Keys/Lead");
    load (lead);
    ASSERT_TRUE (lead.deleteFile());
    guitest::click (browser->saveButton);
    EXPECT_EQ (lastBrowserStatus(), "The loaded preset's file is gone (moved or deleted outside N75). Use SAVE AS.");

    ASSERT_TRUE (lead.getParentDirectory().deleteRecursively());
    guitest::click (browser->saveButton);
    EXPECT_EQ (lastBrowserStatus(), "The folder that held the loaded preset was renamed, moved or deleted outside N75. "
                                    "N75 does not guess which folder it became. Open the preset again, or use SAVE AS.");
    EXPECT_FALSE (panel().isVisible());
}

TEST_F (Saving, SaveDropsAChannelModeSuffixFromTheFileNameAndTheStarFollows)
{
    const auto suffixed = addPreset (juce::String::fromUTF8 ("Lead \xe2\x80\x94 MID"));
    juce::String error;
    ASSERT_TRUE (toggleFavourite (suffixed, error));
    load (suffixed);

    openSave();
    EXPECT_EQ (panel().nameEditor.getText(), "Lead");
    pressReturn();

    const auto lead = getBankRoot().getChildFile ("Lead.N75Preset");
    EXPECT_EQ (lastBrowserStatus(), "Saved Lead");
    EXPECT_TRUE (lead.existsAsFile());
    EXPECT_FALSE (suffixed.existsAsFile());
    EXPECT_TRUE (isFavourite (lead));
    EXPECT_EQ (loadedPath(), lead.getFullPathName());
    EXPECT_TRUE (browser->isChangedSinceIndex (suffixed.getFullPathName()));
}

TEST_F (Saving, SaveBesideTheStartupDefaultSaysTheDefaultIsKept)
{
    const auto second = addPreset ("Default 2");
    load (second);
    openSave();
    pressReturn();
    EXPECT_EQ (lastBrowserStatus(), "Saved Default 2 - your startup Default is kept unchanged");

    load (getDefaultPresetFile());
    openSave();
    pressReturn();
    EXPECT_EQ (lastBrowserStatus(), "Saved Default");
}

TEST_F (Saving, SaveAfterTheHostForgotTheLoadedPresetClosesThePanel)
{
    load (addPreset ("Lead"));
    openSave();
    processor.clearLoadedPreset();
    pressReturn();

    EXPECT_EQ (lastBrowserStatus(), "There is nothing loaded to overwrite any more (the host restored this session's "
                                    "state). Use SAVE AS.");
    EXPECT_FALSE (panel().isVisible());
}

TEST_F (Saving, ASaveWhoseRenameFailsKeepsTheNewValuesInTheOldFile)
{
    const auto suffixed = addPreset (juce::String::fromUTF8 ("Lead \xe2\x80\x94 MID"));
    ASSERT_TRUE (getBankRoot().getChildFile ("Lead.N75Preset").createDirectory());     // the name is taken
    load (suffixed);
    setRecirculation (0.75f);

    openSave();
    pressReturn();

    EXPECT_EQ (lastBrowserStatus(), "Saved, but could not rename the file to \"Lead\" (something took that name, or "
                                    "permissions). The name will follow on the next save.");
    EXPECT_FLOAT_EQ (read (suffixed).values.at (ParamIds::recircA), 0.75f);
    EXPECT_EQ (loadedPath(), suffixed.getFullPathName());
    EXPECT_FALSE (panel().isVisible());
}

//==================================================================================================
// Refusals change nothing on disk.

TEST_F (Saving, EveryRefusalSaysWhyAndLeavesTheBankAsItWas)
{
    const auto folderOf = [] (const char* name) { return getBankRoot().getChildFile (name); };
    const auto lockFolder = [] (const juce::File& folder, bool locked)
    { chmod (folder.getFullPathName().toRawUTF8(), locked ? 0555 : 0755); };

    struct Case
    {
        const char* what;
        bool saveAs;
        juce::String name, description, tags;
        std::function<void()> beforeOk;       // after the panel opened, before Return
        const char* message;
        bool fullDisk = false, permissionsBind = false;
    };

    const juce::String many = "a,b,c,d,e,f,g,h,i,j,k,l,m";
    const Case cases[] {
        { "a path separator", true, "Bass/Deep", {}, {}, {}, "Names cannot contain  / \\ : * ? \" < > |" },
        { "a reserved name", true, "CON", {}, {}, {}, "That name is reserved on Windows." },
        { "a hidden name", true, ".pad", {}, {}, {}, "A leading dot makes a hidden file the browser cannot show." },
        { "a long description", true, "Fine", juce::String::repeatedString ("x", 201), {}, {},
          "Description is 1 character over; the strip shows 200." },
        { "too many tags", true, "Fine", {}, many, {}, "That is 13 tags; the limit is 12." },
        { "a read-only folder", true, "Fresh", {}, {}, [&] { lockFolder (folderOf ("Keys"), true); },
          "Could not write that file.", false, true },
        { "a full disk, SAVE AS", true, "Fresh", {}, {}, {}, "Could not write that file.", true },
        { "a full disk, SAVE", false, {}, {}, {}, {}, "Could not write that file.", true },
        { "the file vanished", false, {}, {}, {}, [&] { folderOf ("Keys/Lead.N75Preset").deleteFile(); },
          "The loaded preset's file is gone (moved or deleted outside N75). Use SAVE AS." },
        { "changed by another instance", false, {}, {}, {},
          [&]
          {
              const auto file = folderOf ("Keys/Lead.N75Preset");
              auto theirs = processor.capturePresetData ("Lead", "Theirs.");
              writePresetFile (file, theirs, nullptr);
              setFileTimeMs (file, platform::modificationTimeMs (file) + 5000);
          },
          "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearBankButDefault();
        const auto lead = addPreset ("Keys/Lead", "Bright.");
        load (lead);
        const auto loadedBefore = processor.getLoadedPresetInfo();

        if (c.saveAs)
            guitest::click (browser->saveAsButton);
        else
            guitest::click (browser->saveButton);

        ASSERT_TRUE (panel().isVisible());
        typeIntoPanel (c.name, c.description, c.tags);

        if (c.beforeOk)
            c.beforeOk();

        const auto before = bankOnDisk();
        {
            std::optional<testsupport::FileSizeLimit> full;
            std::optional<testsupport::PermissionsBindTheSuperuser> bound;

            if (c.fullDisk)
                full.emplace (16);

            if (c.permissionsBind)
            {
                ASSERT_TRUE (bound.emplace().dropped);
            }

            pressReturn();
        }

        lockFolder (folderOf ("Keys"), false);
        EXPECT_EQ (lastBrowserStatus(), c.message);
        EXPECT_TRUE (panel().isVisible());
        EXPECT_EQ (bankOnDisk(), before);
        EXPECT_EQ (processor.getLoadedPresetPath(), loadedBefore.path);
        EXPECT_EQ (processor.getLoadedPresetInfo().modTimeMs, loadedBefore.modTimeMs);
        browser->closeSavePanel();
    }
}

//==================================================================================================
// The startup Default.

TEST_F (Saving, TheStartupDefaultTakesTheSettingsAndKeepsItsTagsAndDescription)
{
    auto start = processor.capturePresetData ("Default", "My start.");
    start.tags = { "init" };
    ASSERT_TRUE (writePresetFile (getDefaultPresetFile(), start, &processor));
    load (addPreset ("Keys/Lead"));
    setRecirculation (0.5f);

    browser->saveAsStartupDefault();

    const auto written = read (getDefaultPresetFile());
    EXPECT_FLOAT_EQ (written.values.at (ParamIds::recircA), 0.5f);
    EXPECT_EQ (written.note, "My start.");
    EXPECT_EQ (written.tags, juce::StringArray ({ "init" }));
    EXPECT_EQ (lastBrowserStatus(), "Saved as the startup default (in the bank root); every new insert of N75 starts "
                                    "here. Save over it again to change it.");
    EXPECT_EQ (browser->getLoadedName(), "Lead");
    EXPECT_EQ (loads.size(), 1);
    EXPECT_EQ (browser->listing.currentFolder(), 0);
    EXPECT_EQ (browser->cats.getSelectedRow(), 2);
    EXPECT_EQ (browser->listing.listedPaths()[browser->getSelectedPresetRow()], getDefaultPresetFile().getFullPathName());

    // A blank description gets the Default's own; a full disk writes nothing.
    start.note = "  ";
    ASSERT_TRUE (writePresetFile (getDefaultPresetFile(), start, &processor));
    browser->saveAsStartupDefault();
    EXPECT_EQ (read (getDefaultPresetFile()).note, "Loaded on every new instance of N75.");

    const auto before = bankOnDisk();
    {
        testsupport::FileSizeLimit full (16);
        browser->saveAsStartupDefault();
    }
    EXPECT_EQ (lastBrowserStatus(), "Could not write the startup default.");
    EXPECT_EQ (bankOnDisk(), before);
}

TEST_F (Saving, SavingOverTheLoadedDefaultRenewsItsRecordedTime)
{
    load (getDefaultPresetFile());
    setFileTimeMs (getDefaultPresetFile(), platform::modificationTimeMs (getDefaultPresetFile()) - 60000);
    processor.setLoadedPreset (getDefaultPresetFile().getFullPathName(), "Default");

    browser->saveAsStartupDefault();
    EXPECT_EQ (processor.getLoadedPresetInfo().modTimeMs, platform::modificationTimeMs (getDefaultPresetFile()));
    EXPECT_FALSE (hasChangedOnDisk (getDefaultPresetFile(), processor.getLoadedPresetInfo().modTimeMs));
}

//==================================================================================================
// The description and tags of one preset.

TEST_F (Saving, TheDescriptionAndTagsEditRewritesOnlyThoseTexts)
{
    browser->showEditDescriptionPanel();
    EXPECT_EQ (lastBrowserStatus(), "Select a preset first, then EDIT DESCRIPTION AND TAGS.");
    EXPECT_FALSE (panel().isVisible());

    const auto lead = addPreset ("Keys/Lead", "Bright.", { "lead" });
    load (lead);
    const auto valuesBefore = read (lead).values;
    setRecirculation (0.875f);

    browser->showEditDescriptionPanel();
    auto& p = panel();
    ASSERT_TRUE (p.isVisible());
    EXPECT_TRUE (p.editingDescription);
    EXPECT_EQ (p.nameLabel.getText(), "NAME (fixed - this edits the description and tags only)");
    EXPECT_TRUE (p.isNameLocked());
    EXPECT_EQ (p.nameEditor.getText(), "Lead");
    EXPECT_EQ (p.descriptionEditor.getText(), "Bright.");
    EXPECT_EQ (p.tagsEditor.getText(), "lead");

    typeIntoPanel ({}, "Darker now.", "lead, dark");
    pressReturn();

    EXPECT_EQ (lastBrowserStatus(), "Description and tags updated for \"Lead\".");
    const auto after = read (lead);
    EXPECT_EQ (after.note, "Darker now.");
    EXPECT_EQ (after.tags, juce::StringArray ({ "lead", "dark" }));
    EXPECT_EQ (after.values, valuesBefore);
    EXPECT_FALSE (p.isVisible() || p.editingDescription);
    EXPECT_EQ (browser->status.selectionHint(), juce::String::fromUTF8 ("lead, dark  \xc2\xb7  Darker now."));

    // The rewrite is the browser's own: SAVE is not refused as a change on disk.
    openSave();
    pressReturn();
    EXPECT_EQ (lastBrowserStatus(), "Saved Lead");
}

TEST_F (Saving, TheDescriptionEditRefusesAVanishedOrUnwritablePreset)
{
    const auto lead = addPreset ("Keys/Lead", "Bright.");
    showFolderOf (lead);
    ASSERT_TRUE (browser->selectPresetPath (lead.getFullPathName()));

    browser->showEditDescriptionPanel();
    typeIntoPanel ({}, "New words.", {});
    {
        testsupport::FileSizeLimit full (16);
        pressReturn();
    }
    EXPECT_EQ (lastBrowserStatus(), "Could not update that preset's description and tags.");
    EXPECT_EQ (read (lead).note, "Bright.");
    EXPECT_TRUE (panel().isVisible());

    ASSERT_TRUE (lead.deleteFile());
    pressReturn();
    EXPECT_EQ (lastBrowserStatus(), "\"Lead\" is gone (moved or deleted outside N75). Nothing was written.");
    EXPECT_TRUE (panel().isVisible());
    EXPECT_FALSE (lead.exists());

    // Opening on a file that is no preset, or is gone, opens nothing.
    browser->closeSavePanel();
    lead.replaceWithText ("not a preset");
    browser->showEditDescriptionPanel();
    EXPECT_EQ (lastBrowserStatus(), "Could not read that file.");
    ASSERT_TRUE (lead.deleteFile());
    browser->showEditDescriptionPanel();
    EXPECT_EQ (lastBrowserStatus(), "Moved or vanished; nothing changed.");
    EXPECT_FALSE (panel().isVisible());
}
