/*
 * Converts between an XML tree and a byte container made of a magic number, a length, the text and
 * a zero byte. Writing works on a text-free copy when needed and fills in the length last. Reading
 * checks the container's fields before parsing, and each refusal returns null with a sentence in
 * whyRefused, which success leaves untouched.
 */
#include "storage/BinaryXml.h"

#include <cstring>

namespace
{
    using Byte = unsigned char;

    void removeText (juce::XmlElement& e)
    {
        e.deleteAllTextElements();

        for (auto* child : e.getChildIterator())
            removeText (*child);
    }

    juce::String notOurFormat (const juce::String& what)
    {
        return what + " is not in N75's file format.";
    }
}

//==================================================================================================
juce::MemoryBlock writeBinaryXml (const juce::XmlElement& xml)
{
    // The recursion ends after one step, since the copy holds no text nodes. A root that is itself
    // text skips this: removing its children could not change it.
    if (! xml.isTextElement() && holdsText (xml))
    {
        juce::XmlElement withoutText (xml);
        removeText (withoutText);
        return writeBinaryXml (withoutText);
    }

    juce::MemoryBlock block;

    {
        // The stream trims the block to the bytes written only when it is destroyed, so this scope
        // must close before getSize is used below.
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) binaryXmlMagic);
        out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    // A 109-byte block stores 100, replacing the zero written at offset 4.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (block.getSize() - binaryXmlOverheadBytes));
    std::memcpy (static_cast<char*> (block.getData()) + 4, &length, sizeof (length));
    return block;
}

std::unique_ptr<juce::XmlElement> readBinaryXml (const void* data, size_t size, const juce::String& what,
                                                 juce::String& whyRefused)
{
    const auto* bytes = static_cast<const Byte*> (data);

    if (bytes == nullptr || size < binaryXmlOverheadBytes || juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
    {
        whyRefused = notOurFormat (what);
        return {};
    }

    // JUCE writes the text's exact length followed by one zero byte; anything else was cut short,
    // padded or altered.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);

    // The size check above keeps this subtraction from wrapping.
    if (length == 0 || (length & 0x80000000u) != 0 || (size_t) length != size - binaryXmlOverheadBytes
          || bytes[size - 1] != 0)
    {
        whyRefused = what + " is damaged: its length field does not match its size.";
        return {};
    }

    XmlScreening screening;
    auto xml = parseScreenedXml (bytes + binaryXmlHeaderBytes, length, maxXmlNestingDepth, screening);

    if (xml != nullptr)
        return xml;

    // Only excess depth without another fault gets the nesting message.
    if (screening.fault == XmlFault::none && screening.depth > maxXmlNestingDepth)
        whyRefused = what + " nests its elements more than " + juce::String (maxXmlNestingDepth) + " levels deep.";
    else
        whyRefused = what + " is damaged: its text is not valid XML.";

    return {};
}
