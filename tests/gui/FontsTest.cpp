/*
 * Checks which typeface a font ends up with and that it draws the right glyphs. Two helpers carry
 * much of this: one compares the names of the resolved face, the other compares rendered pixels
 * with the same face drawn directly. A font without a named typeface resolves through the
 * desktop's default look, so tests that need the embedded faces there hold a DefaultFontLook or a
 * share of the look while they check. That default is process-wide, so it has to be given back
 * before a test ends. Further tests compare the embedded faces with their font files and check how
 * font options turn into fonts.
 */
#include "GuiTest.h"

#include "windowkit/EmbeddedFonts.h"
#include "windowkit/FontCompat.h"
#include "windowkit/N75FontLookAndFeel.h"
#include "windowkit/PhosphorTheme.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // The family and style JUCE reads from each embedded font file.
    struct FaceName
    {
        const char* family;
        const char* style;
    };

    constexpr FaceName pixelFace { "IBM 3270 Condensed", "Condensed" };
    constexpr FaceName italicFace { "Inter", "Semi Bold Italic" };
    constexpr FaceName interFace { "Inter", "Regular" };

    ::testing::AssertionResult isFace (const juce::Font& font, FaceName expected)
    {
        // A font made from a name or a size gets its typeface here, on demand, from the default
        // look.
        const auto face = font.getTypefacePtr();

        if (face == nullptr)
            return ::testing::AssertionFailure() << "no typeface";

        if (face->getName() == expected.family && face->getStyle() == expected.style)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "face is " << face->getName() << " / " << face->getStyle();
    }

    // Text drawn in font leaves ink, and the same ink as the face drawn directly: the glyphs come
    // from that face's outlines (CFF or TrueType), not from a fallback.
    ::testing::AssertionResult rendersAs (const juce::Font& font, const juce::Typeface::Ptr& face)
    {
        // One closure draws both images, so text, position and colour are the same and a differing
        // pixel comes from the face.
        const auto draw = [] (const juce::Font& f)
        {
            return guitest::render (120, 40, [&] (juce::Graphics& g)
            {
                g.setColour (juce::Colours::white);
                g.setFont (f);
                g.drawSingleLineText ("Hg5", 4, 30);
            });
        };

        const auto viaLook = draw (font);
        // Built from the typeface itself, so no look takes part in choosing it. It borrows the
        // height so that both images are drawn at one size.
        const auto direct = draw (juce::Font (face).withHeight (font.getHeight()));
        const auto ink = guitest::countInkedPixels (viaLook, viaLook.getBounds());

        // Two blank images would match pixel for pixel, so the ink is checked before the
        // comparison.
        if (ink < 50)
            return ::testing::AssertionFailure() << "only " << ink << " inked pixels";

        for (int y = 0; y < viaLook.getHeight(); ++y)
            for (int x = 0; x < viaLook.getWidth(); ++x)
                if (viaLook.getPixelAt (x, y) != direct.getPixelAt (x, y))
                    return ::testing::AssertionFailure() << "differs from the face at " << x << ", " << y;

        return ::testing::AssertionSuccess();
    }
}

//==================================================================================================
// The default look decides every default font's face: pixel face for plain and bold, Inter SemiBold
// Italic for italic, and a font that names a typeface is left to the system.
TEST (FontLook, DefaultFontsResolveToTheEmbeddedFaces)
{
    // Held to the end of the test, because the fonts below find the embedded faces through the
    // default look.
    guitest::DefaultFontLook defaults;
    const auto& look = *defaults.look;

    struct Case
    {
        const char* what;
        juce::Font font;
        // Checked by name, while typeface is checked by pixels: wrong outlines under the right
        // name would still fail.
        FaceName face;
        juce::Typeface::Ptr typeface;
    };

    // Slant decides and weight does not: bold shares the pixel face with plain, and bold italic
    // shares the face of italic. Two rows give the slant as a style name instead of a flag, and
    // Oblique has to count as italic.
    const Case cases[] {
        { "plain", fontcompat::FontOptions (20.0f), pixelFace, look.pixelTypeface },
        { "bold", fontcompat::FontOptions (20.0f, juce::Font::bold), pixelFace, look.pixelTypeface },
        { "italic", fontcompat::FontOptions (20.0f, juce::Font::italic), italicFace, look.italicTypeface },
        { "bold italic", fontcompat::FontOptions (20.0f).withStyle ("Bold Italic"), italicFace, look.italicTypeface },
        { "oblique", fontcompat::FontOptions (20.0f).withStyle ("Oblique"), italicFace, look.italicTypeface },
        { "juce default", juce::Font (20.0f), pixelFace, look.pixelTypeface },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (isFace (c.font, c.face));
        EXPECT_TRUE (rendersAs (c.font, c.typeface));
    }

    // The look is asked directly and the checks are inequalities, so they do not depend on which
    // face the system picks for the name.
    for (const auto style : { juce::Font::plain, juce::Font::italic })
    {
        const juce::Font named ("DejaVu Sans", 20.0f, style);
        const auto face = defaults.look->getTypefaceForFont (named);
        EXPECT_NE (face, look.pixelTypeface);
        EXPECT_NE (face, look.italicTypeface);
    }
}

TEST (FontLook, InterFontRendersInInterRegularAtAQuarterMoreHeight)
{
    EXPECT_TRUE (isFace (getInterFont (12.0f), interFace));
    // The face is taken from a font of another size; rendersAs draws it at the height of the first
    // font, 16 * 1.25 = 20.
    EXPECT_TRUE (rendersAs (getInterFont (16.0f), getInterFont (1.0f).getTypefacePtr()));

    // 12 * 1.25 is 15. The next two land outside the permitted range: 0.0125 is raised to 0.1, and
    // 25000 is cut to 10000.
    EXPECT_FLOAT_EQ (getInterFont (12.0f).getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (getInterFont (0.01f).getHeight(), 0.1f);        // JUCE's limits
    EXPECT_FLOAT_EQ (getInterFont (20000.0f).getHeight(), 10000.0f);
    // Compares pointers: two sizes share one typeface object.
    EXPECT_EQ (getInterFont (12.0f).getTypefacePtr(), getInterFont (30.0f).getTypefacePtr());
}

TEST (FontLook, SevenSegmentFaceDrawsDigits)
{
    const auto face = createEmbeddedTypeface (EmbeddedFont::segment7);
    // Ends the test on null, because the next line dereferences the face.
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "DSEG7 Classic");

    const auto image = guitest::render (200, 60, [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (face).withHeight (50.0f));
        g.drawSingleLineText ("88.8", 4, 55);
    });

    // A low bar that shows digits were drawn without fixing their exact shape.
    EXPECT_GT (guitest::countInkedPixels (image, image.getBounds()), 200);
}

namespace
{
    // Turns a path into its serialized bytes, so that two outlines can be compared exactly, down
    // to the last coordinate bit.
    juce::MemoryBlock bytesOf (const juce::Path& path)
    {
        juce::MemoryOutputStream out;
        path.writePathToStream (out);
        return out.getMemoryBlock();
    }

    // The glyph number, advance and outline each face gives character c: the same to the bit.
    ::testing::AssertionResult drawsTheSame (juce::Typeface& embedded, juce::Typeface& file, juce::juce_wchar c)
    {
        juce::Array<int> glyphsA, glyphsB;
        juce::Array<float> offsetsA, offsetsB;
        const auto text = juce::String::charToString (c);
        // For a text of one character the offsets carry its advance, so comparing them compares
        // the glyph's width.
        embedded.getGlyphPositions (text, glyphsA, offsetsA);
        file.getGlyphPositions (text, glyphsB, offsetsB);

        // Checked before the outlines, so that both faces are then asked for the same glyph
        // number.
        if (glyphsA != glyphsB || offsetsA != offsetsB)
            return ::testing::AssertionFailure() << "glyph or advance of U+" << juce::String::toHexString ((int) c);

        juce::Path outlineA, outlineB;
        embedded.getOutlineForGlyph (glyphsA.getFirst(), outlineA);
        file.getOutlineForGlyph (glyphsB.getFirst(), outlineB);

        if (bytesOf (outlineA) != bytesOf (outlineB))
            return ::testing::AssertionFailure() << "outline of U+" << juce::String::toHexString ((int) c);

        return ::testing::AssertionSuccess();
    }
}

// The embedded faces are drawn from the outlines the build read from the font files: for every
// character of the blocks the fonts map (and those they do not, which show the .notdef glyph), the
// same glyph, advance and outline as JUCE's own FreeType face of the file, the same metrics, and
// the same pixels for a line of text.
TEST (EmbeddedFonts, EachFaceDrawsWhatJucesOwnFaceOfItsFontFileDraws)
{
    struct Case
    {
        EmbeddedFont font;
        const char* data;
        int size;
    };

    const Case cases[] {
        { EmbeddedFont::pixel, BinaryData::_3270CondensedRegular_ttf, BinaryData::_3270CondensedRegular_ttfSize },
        { EmbeddedFont::interRegular, BinaryData::InterRegular_otf, BinaryData::InterRegular_otfSize },
        { EmbeddedFont::interSemiBoldItalic, BinaryData::InterSemiBoldItalic_otf, BinaryData::InterSemiBoldItalic_otfSize },
        { EmbeddedFont::segment7, BinaryData::DSEG7ClassicRegular_ttf, BinaryData::DSEG7ClassicRegular_ttfSize },
    };

    for (const auto& c : cases)
    {
        const auto embedded = createEmbeddedTypeface (c.font);
        // JUCE loads this face from the raw font file, which makes it the reference for the
        // embedded one.
        const auto file = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);
        // Puts the face's name into the failures below, whose own messages give just a character
        // or a row.
        SCOPED_TRACE (file->getName() + " " + file->getStyle());
        EXPECT_EQ (embedded->getName(), file->getName());
        EXPECT_EQ (embedded->getStyle(), file->getStyle());
        // Compared without tolerance, like the outlines: the two faces have to give the same
        // numbers, not nearly the same.
        EXPECT_EQ (embedded->getAscent(), file->getAscent());
        EXPECT_EQ (embedded->getDescent(), file->getDescent());
        EXPECT_EQ (embedded->getHeightToPointsFactor(), file->getHeightToPointsFactor());

        // A block at a time on fresh faces: a face looks each glyph up among those it holds.
        for (juce::juce_wchar block = 0; block < 0x1fc00; block += 0x100)
        {
            // Jumps from 0x3000 to 0x1f000, which leaves 48 blocks below the gap and 12 above it:
            // 60 blocks of 256 characters per face.
            if (block >= 0x3000 && block < 0x1f000)
                continue;

            // Made anew for each block, so this loop asks no face for more than 256 characters.
            const auto embeddedBlock = createEmbeddedTypeface (c.font);
            const auto fileBlock = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);

            // Character 0 ends a string and would leave no text to measure, so the first block
            // starts at 1.
            for (auto ch = juce::jmax (block, (juce::juce_wchar) 1); ch < block + 0x100; ++ch)
            {
                if (ch >= 0xd800 && ch <= 0xdfff)
                    continue;

                // Asserts instead of expecting, because a wrong face could differ in thousands of
                // characters; the first one is enough to report.
                ASSERT_TRUE (drawsTheSame (*embeddedBlock, *fileBlock, ch));
            }
        }

        // Adds what single glyphs do not show: the spacing along a line and a fractional height.
        // The escaped bytes are UTF-8 for characters outside ASCII, hence fromUTF8.
        const auto line = [] (const juce::Typeface::Ptr& face)
        {
            return guitest::render (420, 40, [&] (juce::Graphics& g)
            {
                g.setColour (juce::Colours::white);
                g.setFont (juce::Font (face).withHeight (21.5f));
                g.drawSingleLineText (juce::String::fromUTF8 ("Hg5 88.8 \xe2\x80\xb9\xc3\x97\xc2\xb1\xe2\x80\x94\xe2\x80\xa6 Wave/Fx"), 3, 29);
            });
        };

        const auto a = line (embedded), b = line (file);
        const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly), pixelsB (b, juce::Image::BitmapData::readOnly);

        // Goes row by row because a bitmap line can take more memory than its pixels. The images
        // are ARGB with 4 bytes a pixel, so 420 * 4 = 1680 bytes are compared per row.
        for (int y = 0; y < a.getHeight(); ++y)
            ASSERT_EQ (std::memcmp (pixelsA.getLinePointer (y), pixelsB.getLinePointer (y), (size_t) (a.getWidth() * 4)), 0) << "row " << y;
    }
}

// One look per process however many editors hold it; while it lives it stays the default, and when
// the last share goes the desktop default is JUCE's own again and default fonts stop resolving to
// the embedded faces.
TEST (FontLook, OnePerProcessAndTheDefaultIsRestoredWhenTheLastShareGoes)
{
    // Each share sits in a unique_ptr so that it can be dropped at a chosen point instead of at
    // the end of the scope.
    auto first = std::make_unique<juce::SharedResourcePointer<N75FontLookAndFeel>>();
    auto second = std::make_unique<juce::SharedResourcePointer<N75FontLookAndFeel>>();
    // Owns nothing: the look dies with the last share, so this pointer must not be followed after
    // second.reset().
    N75FontLookAndFeel* shared = &first->get();

    EXPECT_EQ (shared, &second->get());
    // The count covers the whole process, so a share still held anywhere else would make it more
    // than 2.
    EXPECT_EQ (first->getReferenceCount(), 2);

    (*first)->makeDesktopDefault();
    (*second)->makeDesktopDefault();     // already the default: stays so
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    EXPECT_TRUE (isFace (juce::Font (14.0f), pixelFace));

    // One share remains, so the look has to live on as the default although the share that
    // installed it is gone.
    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    EXPECT_TRUE (isFace (juce::Font (14.0f), pixelFace));

    second.reset();
    // JUCE supplies a look of its own when no default is set, so there is one to refer to; the
    // cast then shows that it is not the embedded one.
    auto& fallback = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_EQ (dynamic_cast<N75FontLookAndFeel*> (&fallback), nullptr);
    EXPECT_NE (juce::Font (14.0f).getTypefacePtr()->getName(), pixelFace.family);

    // A new first share makes a new look, which can become the default again.
    guitest::DefaultFontLook again;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &again.look.get());
    EXPECT_TRUE (isFace (juce::Font (14.0f), pixelFace));
}

TEST (FontLook, ALookThatIsNotTheDefaultLeavesTheDefaultAloneWhenItGoes)
{
    juce::LookAndFeel_V4 other;
    // Another look is installed first, so the embedded one comes and goes without being the
    // default. Its end must leave a default that is not itself in place.
    juce::LookAndFeel::setDefaultLookAndFeel (&other);

    {
        juce::SharedResourcePointer<N75FontLookAndFeel> look;
        EXPECT_FALSE (look->isDesktopDefault());
    }

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &other);
    // The desktop does not own the look it is given, so the default is reset before other, a
    // local, is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==================================================================================================
TEST (ThemeFonts, HeightsAndFace)
{
    guitest::DefaultFontLook defaults;
    PhosphorTheme theme;

    // The theme multiplies the size by 1.357, so 10 gives 13.57 and 12 gives 16.284.
    EXPECT_NEAR (theme.getFont (10.0f).getHeight(), 13.57f, 1.0e-4f);
    EXPECT_NEAR (theme.getFont (12.0f).getHeight(), 16.284f, 1.0e-4f);
    EXPECT_TRUE (isFace (theme.getFont (12.0f), pixelFace));
    EXPECT_EQ (theme.getFont (12.0f).getTypefacePtr(), theme.getTypeface());
    EXPECT_TRUE (rendersAs (theme.getFont (20.0f), theme.getTypeface()));
}

//==================================================================================================
// The options layer: what each option gives the font it turns into.
TEST (FontCompat, OptionsBecomeTheFontTheyDescribe)
{
    guitest::DefaultFontLook defaults;
    const auto inter = getInterFont (1.0f).getTypefacePtr();

    // Without a typeface name the font keeps JUCE's placeholder name for the default sans-serif; a
    // real face is found later, when one is asked for.
    const juce::Font plain = fontcompat::FontOptions (18.0f);
    EXPECT_EQ (plain.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (plain.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (plain.getHeight(), 18.0f);

    const juce::Font bold = fontcompat::FontOptions (18.0f, juce::Font::bold | juce::Font::underlined);
    EXPECT_TRUE (bold.isBold());
    EXPECT_TRUE (bold.isUnderlined());

    // Name and style are read back as text and no face is asked for, so the checks do not need
    // this typeface installed.
    const juce::Font named = fontcompat::FontOptions ("DejaVu Sans", "Bold", 11.0f);
    EXPECT_EQ (named.getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ (named.getTypefaceStyle(), "Bold");

    const juce::Font withFace = fontcompat::FontOptions (inter).withHeight (30.0f);
    EXPECT_EQ (withFace.getTypefacePtr(), inter);
    EXPECT_FLOAT_EQ (withFace.getHeight(), 30.0f);

    // Points and JUCE's height differ by a factor that belongs to the face, so the result is
    // compared with a small tolerance after the conversion.
    const juce::Font byPoints = fontcompat::FontOptions (inter).withPointHeight (20.0f);
    EXPECT_NEAR (byPoints.getHeightInPoints(), 20.0f, 1.0e-3f);

    const juce::Font scaled = fontcompat::FontOptions (12.0f).withHorizontalScale (0.5f).withKerningFactor (0.1f);
    EXPECT_FLOAT_EQ (scaled.getHorizontalScale(), 0.5f);
    EXPECT_FLOAT_EQ (scaled.getExtraKerningFactor(), 0.1f);
}

TEST (FontCompat, StringWidthsMeasureOneLine)
{
    guitest::DefaultFontLook defaults;
    const juce::Font font = fontcompat::FontOptions (14.0f);

    EXPECT_FLOAT_EQ (fontcompat::getStringWidth (font, ""), 0.0f);
    // Widths have to add up: four equal letters measure four times one, apart from float rounding.
    EXPECT_NEAR (fontcompat::getStringWidth (font, "MMMM"), 4.0f * fontcompat::getStringWidth (font, "M"), 0.01f);

    // An attributed text of default attributes is measured on one line, however long.
    const auto longText = juce::String::repeatedString ("wide words ", 200);
    // The repeated text ends in a space that the layout leaves out of its width, so the plain
    // measurement uses the trimmed text. With 2200 characters it would break into lines if a width
    // limit were in force.
    EXPECT_NEAR (fontcompat::getStringWidth (juce::AttributedString (longText)),
                 fontcompat::getStringWidth (juce::Font(), longText.trimEnd()), 1.0f);
    EXPECT_FLOAT_EQ (fontcompat::getStringWidth (juce::AttributedString()), 0.0f);
}
