#pragma once

#include <juce_core/juce_core.h>

// The check an AIFF or AIFF-C file must pass before JUCE's AIFF reader opens it. That reader
// trusts the file's fields: a sample size of 0 bits divides by zero when samples are read, an INST
// chunk is allocated at whatever size it claims (4 GB), a MARK or COMT chunk is walked for as many
// entries as its count says (65535), whatever its size, which stalls the thread for seconds, and
// the tags of an Apple loop category ("cate") chunk are read three bytes at a time past its end.

// True for a stream that starts "FORM" with the form type "AIFF" or "AIFC".
bool isAiffForm (juce::InputStream& in);

// Walks the chunks of such a stream the way JUCE's reader does and refuses a file it cannot read
// safely: a COMM chunk that is shorter than its fields, names no channels or more than 64, a sample
// size other than 8, 16, 24 or 32 bits (32 for floating point), a compression JUCE does not read,
// or a rate outside 1 kHz..768 kHz; an SSND chunk shorter than its header or whose offset leaves
// its size; an INST chunk that is not 20 bytes to 1 KiB or reaches past the end of the file; a
// MARK or COMT chunk whose entries do not fit in its size; a "cate" chunk shorter than 4 bytes,
// larger than 64 KiB, reaching past the end of the file or whose tags JUCE would read past its
// end; a COMM or SSND chunk missing.
// framesInFile: the whole frames the last sound chunk really holds within the file.
bool checkAiffLayout (juce::InputStream& in, juce::int64& framesInFile);
