/*
 * Runs the skin loader against a receiver that turns each call into a line of text, then compares
 * those lines with expected ones. An image is named by its content: its rows are searched for in
 * the embedded files, and the line gets the file's name and the row where they were found. The
 * first test compares the whole sequence, so a missing, extra or moved call fails it. The second
 * looks up single lines, wherever they stand. The background is kept as an image too, because its
 * identity is checked and not its look.
 */
#include "panel/FilmStrip.h"
#include "panel/PanelSkin.h"

#include "N75SkinData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// What the panel receives when it loads its skin: each control gets the right image (told apart
// by the pixels it shows, not just by its size), with the right frame count,
// anchor, display mode and hit rectangle, in the order the panel's construction relies on.

namespace
{
    using PanelSkin::Key;
    using PanelSkin::Slider;

    // One embedded image file as it lies in the binary. The pointers refer to static data, so
    // nothing here owns or frees memory.
    struct Embedded
    {
        const char* name;
        const char* data;
        int size;
    };

// Builds the text and both data names from one symbol, so a name cannot drift from its bytes:
// N75_button_png gives "N75_button_png", BinaryData::N75_button_png and
// BinaryData::N75_button_pngSize.
#define N75_SKIN(symbol) Embedded { #symbol, BinaryData::symbol, BinaryData::symbol##Size }

    // The files that sourceOf() can recognise, searched in this order, the first match winning. An
    // image from a file not listed here is reported as "unknown", so a new skin file needs an
    // entry.
    const Embedded candidates[] = {
        N75_SKIN (N75_knob_BIG_R_png), N75_SKIN (N75_knob_BIG_Y_png), N75_SKIN (N75_knob_MED_png),
        N75_SKIN (N75_knob_DBL_btm_png), N75_SKIN (N75_knob_DBL_top_png), N75_SKIN (N75_knob_BIG_B_png),
        N75_SKIN (N75_knob_SML_B_png), N75_SKIN (N75_knob_SML_R_png), N75_SKIN (N75_knob_SML_Y_png),
        N75_SKIN (N75_slider_V_G_png), N75_SKIN (N75_slider_V_W_png), N75_SKIN (N75_slider_V_R_png),
        N75_SKIN (N75_slider_V_Y_png), N75_SKIN (N75_slider_V_B_png), N75_SKIN (N75_slider_SP1K2_png),
        N75_SKIN (N75_slider_H_R_png), N75_SKIN (N75_slider_H_Y_png), N75_SKIN (N75_button_png),
        N75_SKIN (N75_button_M_png), N75_SKIN (N75_button_PWR_png), N75_SKIN (N75_switch_G_png),
        N75_SKIN (N75_switch_Y_png), N75_SKIN (N75_switch_R_png), N75_SKIN (N75_switch_B_png),
    };

    // Whether image shows exactly the rows of decoded that start at row top.
    bool showsRowsOf (const juce::Image& image, const juce::Image& decoded, int top)
    {
        // These checks come before any pixel is read. A different width or format would make the
        // byte comparison meaningless, and rows past the end of decoded must not be touched.
        if (image.getWidth() != decoded.getWidth() || image.getFormat() != decoded.getFormat()
            || top + image.getHeight() > decoded.getHeight())
            return false;

        const juce::Image::BitmapData shown (image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData whole (decoded, juce::Image::BitmapData::readOnly);

        // Rows are compared one by one because the two images may have different line strides, for
        // instance when one is a section of a larger image. Only width times pixel stride bytes
        // count, so padding at a line's end is ignored.
        for (int y = 0; y < image.getHeight(); ++y)
            if (std::memcmp (shown.getLinePointer (y), whole.getLinePointer (top + y), (size_t) (image.getWidth() * shown.pixelStride)) != 0)
                return false;

        return true;
    }

    // "file:row": the embedded image whose decoded pixels this image shows, and the row its top
    // lies on (a frame starts at a multiple of its own height).
    std::string sourceOf (const juce::Image& image)
    {
        // This must come first: a null image has height 0, and the search below steps by the
        // height, so it would never advance.
        if (image.isNull())
            return "null";

        for (const auto& candidate : candidates)
        {
            // The cache hands back an image it still holds, which spares decoding the same file
            // for each of the many lookups.
            const auto decoded = juce::ImageCache::getFromMemory (candidate.data, candidate.size);

            // For a frame 125 rows high the tops tried are 0, 125, 250 and so on, while a whole
            // frame still fits. An image cut at another offset is therefore not found.
            for (int top = 0; top + image.getHeight() <= decoded.getHeight(); top += image.getHeight())
                if (showsRowsOf (image, decoded, top))
                    return std::string (candidate.name) + ":" + std::to_string (top);
        }

        return "unknown";
    }

    // The enum value is the index, so the names must stand in the order of Slider's enumerators,
    // and a new enumerator needs its name at the same position. These names appear in the expected
    // lines.
    const char* nameOf (Slider slider)
    {
        static const char* const names[] { "delayA", "delayB", "adjust", "rate", "depth", "padGain", "tune", "panA", "panB",
                                           "multiply", "inputIn", "inputAux", "recirculateA", "recirculateB", "inputMaster",
                                           "outputIn", "outputAux", "outputA", "outputB", "outputMaster", "vcoShape", "pitch",
                                           "rolloffA", "lowCutA", "rolloffB", "lowCutB" };
        return names[(int) slider];
    }

    // The same rule for Key. The argument's enum type picks the overload, so a slider and a key
    // with equal numbers get different names.
    const char* nameOf (Key key)
    {
        static const char* const names[] { "repeatHold", "mute", "reverse", "delaySync", "vcoSync", "power", "muteA", "muteB",
                                           "fx", "snapMode", "phaseIn", "phaseA", "phaseB", "delayBypass", "echoOut" };
        return names[(int) key];
    }

    // Stands in for the panel. Each override writes one line that starts with a word for the kind
    // of call, followed by the control and its values, so a failed comparison can be read
    // directly.
    struct RecordingPanel : PanelSkin::Receiver
    {
        std::vector<std::string> calls;
        juce::Image background;

        void record (std::string call) { calls.push_back (std::move (call)); }

        void setBackground (juce::Image image) override
        {
            // A juce::Image is a counted reference to its pixels, so this copy still points to the
            // very memory the loader passed.
            background = image;
            record ("background");
        }

        void setFilmStrip (Slider slider, juce::Array<juce::Image> frames) override
        {
            // Only the first frame is looked up and measured, the others count by number alone. An
            // empty array yields a null image here, and the line then says "null" with 0 frames of
            // 0x0.
            record (std::string ("strip ") + nameOf (slider) + " " + sourceOf (frames.getFirst()) + " "
                    + std::to_string (frames.size()) + " frames " + std::to_string (frames.getFirst().getWidth()) + "x"
                    + std::to_string (frames.getFirst().getHeight()));
        }

        void setThumbImage (Slider slider, juce::Image cap, float anchorX, float anchorY) override
        {
            // One fixed decimal keeps the text short and stable: 51 becomes "51.0" and 44.5 stays
            // "44.5", where std::to_string would write six decimals.
            record (std::string ("cap ") + nameOf (slider) + " " + sourceOf (cap) + " at "
                    + juce::String (anchorX, 1).toStdString() + "," + juce::String (anchorY, 1).toStdString());
        }

        void setKnobInset (Slider slider, int inset) override
        {
            record (std::string ("inset ") + nameOf (slider) + " " + std::to_string (inset));
        }

        void setLabelLift (Slider slider, int lift) override
        {
            record (std::string ("lift ") + nameOf (slider) + " " + std::to_string (lift));
        }

        void setSwitchImages (Key key, juce::Image off, juce::Image on, PanelSkin::ImageMode mode) override
        {
            // The off image comes before the on image. The mode is written as its number, so
            // renumbering ImageMode changes the expected lines.
            record (std::string ("key ") + nameOf (key) + " " + sourceOf (off) + " " + sourceOf (on) + " mode "
                    + std::to_string (mode));
        }

        void setHitRect (Key key, juce::Rectangle<int> area) override
        {
            // JUCE writes a rectangle as x, y, width and height: "30 2 46 46" starts at 30, 2 and
            // is 46 wide and high.
            record (std::string ("hit ") + nameOf (key) + " " + area.toString().toStdString());
        }
    };
}

TEST (PanelSkin, EveryControlReceivesItsImagesLayoutAndHitAreaInOrder)
{
    RecordingPanel panel;
    PanelSkin::loadSkinImages (panel);

    // In a strip line the number after the colon is the row where the first frame starts, then
    // come the frame count and the frame's size. In a key line the two rows tell off from on: for
    // muteA the off image starts at row 0 and the on image at row 78 of the same file. Several
    // controls share a file, as padGain and tune do, so the control's name is needed to tell their
    // lines apart.
    const std::vector<std::string> expected {
        "background",
        "strip delayA N75_knob_BIG_R_png:0 151 frames 124x125",
        "strip delayB N75_knob_BIG_Y_png:0 151 frames 124x125",
        "strip adjust N75_knob_MED_png:0 151 frames 87x88",
        "strip rate N75_knob_DBL_btm_png:0 151 frames 115x115",
        "strip depth N75_knob_DBL_top_png:0 151 frames 78x78",
        "strip padGain N75_knob_SML_B_png:0 111 frames 45x45",
        "strip tune N75_knob_SML_B_png:0 111 frames 45x45",
        "strip panA N75_knob_SML_R_png:0 111 frames 45x45",
        "strip panB N75_knob_SML_Y_png:0 111 frames 45x45",
        "strip multiply N75_knob_BIG_B_png:0 4 frames 105x123",
        "cap inputIn N75_slider_V_G_png:0 at 51.0,32.0",
        "cap inputAux N75_slider_V_W_png:0 at 51.0,32.0",
        "cap recirculateA N75_slider_V_R_png:0 at 51.0,32.0",
        "cap recirculateB N75_slider_V_Y_png:0 at 51.0,32.0",
        "cap inputMaster N75_slider_V_B_png:0 at 51.0,32.0",
        "cap outputIn N75_slider_V_G_png:0 at 51.0,32.0",
        "cap outputAux N75_slider_V_W_png:0 at 51.0,32.0",
        "cap outputA N75_slider_V_R_png:0 at 51.0,32.0",
        "cap outputB N75_slider_V_Y_png:0 at 51.0,32.0",
        "cap outputMaster N75_slider_V_B_png:0 at 51.0,32.0",
        "cap vcoShape N75_slider_V_B_png:0 at 51.0,32.0",
        "cap pitch N75_slider_SP1K2_png:0 at 108.0,44.5",
        "cap rolloffA N75_slider_H_R_png:0 at 48.5,29.5",
        "cap lowCutA N75_slider_H_R_png:0 at 48.5,29.5",
        "cap rolloffB N75_slider_H_Y_png:0 at 48.5,29.5",
        "cap lowCutB N75_slider_H_Y_png:0 at 48.5,29.5",
        "inset rate 10",
        "lift outputIn 16", "lift outputAux 16", "lift outputA 16", "lift outputB 16", "lift outputMaster 16",
        "key repeatHold N75_button_png:0 N75_button_png:72 mode 2",
        "key mute N75_button_png:0 N75_button_png:72 mode 2",
        "key reverse N75_button_png:0 N75_button_png:72 mode 2",
        "key delaySync N75_button_png:0 N75_button_png:72 mode 2",
        "key vcoSync N75_button_png:0 N75_button_png:72 mode 2",
        "hit repeatHold 30 2 46 46", "hit mute 30 2 46 46", "hit reverse 30 2 46 46", "hit delaySync 30 2 46 46",
        "hit vcoSync 30 2 46 46",
        "key power N75_button_PWR_png:0 N75_button_PWR_png:122 mode 1",
        "hit power 44 20 72 72",
        "key muteA N75_button_M_png:0 N75_button_M_png:78 mode 0",
        "key muteB N75_button_M_png:0 N75_button_M_png:78 mode 0",
        "hit muteA 22 12 46 46", "hit muteB 22 12 46 46",
        "key fx N75_switch_B_png:0 N75_switch_B_png:80 mode 0",
        "key snapMode N75_switch_B_png:0 N75_switch_B_png:80 mode 1",
        "key phaseIn N75_switch_G_png:0 N75_switch_G_png:80 mode 0",
        "key phaseA N75_switch_R_png:0 N75_switch_R_png:80 mode 0",
        "key phaseB N75_switch_Y_png:0 N75_switch_Y_png:80 mode 0",
        "key delayBypass N75_switch_B_png:0 N75_switch_B_png:80 mode 0",
        "key echoOut N75_switch_B_png:0 N75_switch_B_png:80 mode 0",
        "hit fx 40 6 70 48", "hit snapMode 40 6 70 48", "hit phaseIn 40 6 70 48", "hit phaseA 40 6 70 48",
        "hit phaseB 40 6 70 48", "hit delayBypass 40 6 70 48", "hit echoOut 40 6 70 48",
    };

    EXPECT_EQ (panel.calls, expected);
    // Compares the addresses of the pixels, not their values. A second copy of the same picture
    // would look equal but lie elsewhere in memory, and would fail here.
    EXPECT_EQ (juce::Image::BitmapData (panel.background, juce::Image::BitmapData::readOnly).data,
               juce::Image::BitmapData (getPanelBackground(), juce::Image::BitmapData::readOnly).data)
        << "the panel's background is the process-wide one";
}

TEST (PanelSkin, ThePhaseLeversOfTheTapsTakeTheTapsColours)
{
    // Tap A is red and tap B yellow everywhere on the panel: the DELAY knobs, the RECIRCULATE and
    // output mix caps, and the PHASE DLY A and DLY B levers.
    RecordingPanel panel;
    PanelSkin::loadSkinImages (panel);

    // Matches a whole line exactly, whatever its place in the sequence. A changed frame count,
    // size or anchor therefore has to be updated in the lines below as well as in the full list.
    const auto has = [&panel] (const std::string& call)
    {
        return std::find (panel.calls.begin(), panel.calls.end(), call) != panel.calls.end();
    };

    // The first three lines are tap A's, with the R files, and the next three are the same
    // controls of tap B, with the Y files. Swapping the two taps' images in any one of these pairs
    // fails both of its lines.
    EXPECT_TRUE (has ("strip delayA N75_knob_BIG_R_png:0 151 frames 124x125"));
    EXPECT_TRUE (has ("cap recirculateA N75_slider_V_R_png:0 at 51.0,32.0"));
    EXPECT_TRUE (has ("key phaseA N75_switch_R_png:0 N75_switch_R_png:80 mode 0"));
    EXPECT_TRUE (has ("strip delayB N75_knob_BIG_Y_png:0 151 frames 124x125"));
    EXPECT_TRUE (has ("cap recirculateB N75_slider_V_Y_png:0 at 51.0,32.0"));
    EXPECT_TRUE (has ("key phaseB N75_switch_Y_png:0 N75_switch_Y_png:80 mode 0"));
}
