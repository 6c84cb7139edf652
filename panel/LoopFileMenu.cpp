/*
 * Builds the loop menus as item lists and turns the processor's answers into the sentences the
 * user reads. Nothing is stored between calls, though the recent list asks the disk which files
 * exist. One fit test decides both the automatic rate and the wording of each rate's line, so tick
 * and text agree. Outcomes are told apart by their wording, so rewording an answer can change how
 * it is treated here.
 */
#include "panel/LoopFileMenu.h"

#include "processor/LoopFiles.h"
#include "windowkit/MenuHelpText.h"

#include <cmath>

namespace loopfilemenu
{
    namespace
    {
        // Negative ids lead to another page, positive ones are choices. Recent items count up from
        // 100 without a limit, so a new fixed id must stay below that.
        constexpr int saveId = 1, loadId = 2, recentPageLink = -101, backLink = -100, firstRecentId = 100;
        const int fitRates[] { 1, 2, 4, 8 };

        // A loaded file's answer begins so; any other answer to an import is a refusal or failure.
        const char* const loadedAnswerStart = "Loaded ";

        bool fits (double lengthMs, int rate, int windowMs)
        {
            // Up to half a millisecond over still fits: with a 1000 ms window at 1X, 1000.4 ms
            // passes and 1000.6 ms does not.
            return lengthMs <= rate * windowMs + 0.5;
        }

        juce::String fitText (double lengthMs, int rate, int windowMs, bool automatic)
        {
            juce::String text = juce::String (rate) + "X - ";

            if (fits (lengthMs, rate, windowMs))
                text << "fits" << (rate == 1 ? juce::String (", full bandwidth") : ", darker (bandwidth /" + juce::String (rate) + ")");
            else
                text << "keeps first " << rate * windowMs << " ms (truncated)";

            if (automatic)
                text << "   [auto]";

            return text;
        }

        // The reason as a sentence of its own, followed by what it left as it was.
        juce::String withWhatWasKept (const juce::String& reason, const juce::String& kept)
        {
            const auto trimmed = reason.trim();
            const bool ended = trimmed.endsWithChar ('.') || trimmed.endsWithChar ('!') || trimmed.endsWithChar ('?');
            return trimmed + (ended ? " " : ". ") + kept;
        }
    }

    //==============================================================================================
    juce::String recentLoopName (const juce::String& path)
    {
        return juce::File::createFileWithoutCheckingPath (path).getFileName();
    }

    InlineMenu::Pages makeLoopMenu (bool canSave, const juce::StringArray& recentPaths)
    {
        InlineMenu::Page files {
            { saveId, "Save Loop...", canSave, false, getMenuHelpText ("loop_save") },
            { loadId, "Load Loop...", true, false, getMenuHelpText ("loop_load") },
            { recentPageLink, "Recent Loops", ! recentPaths.isEmpty(), false, getMenuHelpText ("loop_recent") },
        };

        InlineMenu::Page recent {
            { backLink, juce::String::fromUTF8 ("\xe2\x80\xb9  Back"), true, false, {} },
            InlineMenu::Item::header ("Recent Loops"),
        };

        // The id carries the index into recentPaths: 102 is the third path, to be looked up in the
        // same unchanged list. A vanished file stays as a disabled item, which keeps the later ids
        // in step.
        for (int i = 0; i < recentPaths.size(); ++i)
            recent.push_back ({ firstRecentId + i, recentLoopName (recentPaths[i]),
                                juce::File::createFileWithoutCheckingPath (recentPaths[i]).existsAsFile(), false,
                                getMenuHelpText ("loop_recent") });

        return { files, recent };
    }

    int automaticFit (double lengthMs, int windowMs)
    {
        // Relies on fitRates ascending: 2500 ms in a 1000 ms window fails at 1X and 2X and returns
        // 4.
        for (const int rate : fitRates)
            if (fits (lengthMs, rate, windowMs))
                return rate;

        return 8;
    }

    InlineMenu::Page makeLoopFitMenu (double lengthMs, int windowMs)
    {
        const int automatic = automaticFit (lengthMs, windowMs);

        InlineMenu::Page page {
            InlineMenu::Item::header ("Your file: " + juce::String (std::llround (lengthMs)) + " ms"),
            InlineMenu::Item::header ("Memory window: " + juce::String (windowMs) + " ms per 1X"),
            InlineMenu::Item::separator(),
        };

        // Each id is the rate itself. With 9000 ms and a 1000 ms window no rate fits, yet 8X is
        // ticked and reads "keeps first 8000 ms".
        for (const int rate : fitRates)
            page.push_back ({ rate, fitText (lengthMs, rate, windowMs, rate == automatic), true, rate == automatic,
                              getMenuHelpText ("loop_fit") });

        return page;
    }

    //==============================================================================================
    juce::String afterSave (const juce::String& answer, bool existedBefore)
    {
        // "Loop saved." and "Loop saved, but ..." report a written file.
        const auto saved = juce::String (loopanswers::loopSaved).trimCharactersAtEnd (".");

        // Any other answer counts as a failed write. existedBefore has to be found out before
        // saving, as the file's presence afterwards no longer tells.
        if (answer.startsWith (saved) || answer == loopanswers::nothingCaptured)
            return answer;

        return withWhatWasKept (answer, existedBefore ? "The loop was not saved; the file that was there is unchanged."
                                                      : "The loop was not saved; no file was written.");
    }

    juce::String afterExport (const juce::String& answer)
    {
        if (answer.isEmpty() || answer == loopanswers::nothingCaptured || answer == loopanswers::trimTooShort)
            return answer;

        return withWhatWasKept (answer, "Nothing was dragged; the loop is unchanged.");
    }

    juce::String afterRead (const juce::String& answer)
    {
        // An empty answer reports no failure and has to stay empty; without this test it would
        // claim that nothing was loaded.
        if (answer.isEmpty() || answer.startsWith (loadedAnswerStart) || answer == loopanswers::loadBusy)
            return answer;

        return withWhatWasKept (answer, "Nothing was loaded; the loop and its settings are as they were.");
    }
}
