#pragma once

#include <juce_core/juce_core.h>

// The check an Ogg file must pass before JUCE's Ogg Vorbis reader opens it. That reader sizes its
// buffers by the channel count of the first stream of a chained file and then copies every later
// stream's channels into them as if it had as many: a stereo stream followed by a mono one reads
// past the end of the decoder's channel list.

// True for a stream that starts with an Ogg page ("OggS").
bool isOggStream (juce::InputStream& in);

// Finds every Ogg page of the stream the way the Vorbis decoder finds pages (anywhere in the
// file, with a matching checksum) and refuses a file in which a stream begins with a Vorbis
// identification header that names no channels or other channels than the first stream's.
bool checkOggLayout (juce::InputStream& in);
