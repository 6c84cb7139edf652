#pragma once

#include "storage/ScreenedXml.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// JUCE's binary XML container, the form of preset files and of the host state: the magic
// "VC2!" (little-endian 0x21324356), a little-endian uint32 holding the length of the XML text,
// the text in UTF-8 as XmlElement::writeTo writes it on one line, and one zero byte. The writer
// gives exactly the bytes juce::AudioProcessor::copyXmlToBinary gives; the reader is stricter than
// getXmlFromBinary, so that a damaged or hostile file is refused before JUCE's parser sees it.
//
// Nothing here keeps state between calls; every function may run on any thread.

inline constexpr juce::uint32 binaryXmlMagic = 0x21324356;
inline constexpr size_t binaryXmlHeaderBytes = 8;          // magic and length
inline constexpr size_t binaryXmlOverheadBytes = 9;        // header and the closing zero byte

// The container of xml, byte for byte as copyXmlToBinary writes it. Text nodes are left out:
// JUCE's one-line writer dereferences a null pointer on an element that follows text and has
// children or many attributes, and none of the program's files gives text a meaning. A tree read
// from a hand-edited file may hold text, so this must never reach JUCE's writer.
juce::MemoryBlock writeBinaryXml (const juce::XmlElement& xml);

// Reads a whole container. Refuses (none, with whyRefused set to a sentence about "what") data
// shorter than 9 bytes, a wrong magic, a length that is 0, has bit 31 set or differs from the
// data size minus 9, a last byte that is not zero, and text that parseScreenedXml refuses (nesting
// deeper than maxXmlNestingDepth among it) or JUCE cannot parse. what names the data in the
// sentences, for example "\"Bass.N75Preset\"".
std::unique_ptr<juce::XmlElement> readBinaryXml (const void* data, size_t size, const juce::String& what,
                                                 juce::String& whyRefused);
