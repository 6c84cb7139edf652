#include "storage/Platform.h"

#include "storage/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <unistd.h>

namespace platform
{
namespace
{
    //==============================================================================================
    // Case tables, made by scripts/gen-case-folding.py: in each row the code points first,
    // first + stride, ... last map to code point + delta; code points in no row map to themselves.
    struct CaseRange
    {
        juce::uint16 first, last;
        int delta;
        juce::uint8 stride;
    };

    // Unicode 14.0.0: 193 rows
    constexpr CaseRange foldRanges[] = {
        { 0x0041, 0x005A, 32, 1 },
        { 0x00B5, 0x00B5, 775, 1 },
        { 0x00C0, 0x00D6, 32, 1 },
        { 0x00D8, 0x00DE, 32, 1 },
        { 0x0100, 0x012E, 1, 2 },
        { 0x0130, 0x0130, -199, 1 },
        { 0x0132, 0x0136, 1, 2 },
        { 0x0139, 0x0147, 1, 2 },
        { 0x014A, 0x0176, 1, 2 },
        { 0x0178, 0x0178, -121, 1 },
        { 0x0179, 0x017D, 1, 2 },
        { 0x017F, 0x017F, -268, 1 },
        { 0x0181, 0x0181, 210, 1 },
        { 0x0182, 0x0184, 1, 2 },
        { 0x0186, 0x0186, 206, 1 },
        { 0x0187, 0x0187, 1, 1 },
        { 0x0189, 0x018A, 205, 1 },
        { 0x018B, 0x018B, 1, 1 },
        { 0x018E, 0x018E, 79, 1 },
        { 0x018F, 0x018F, 202, 1 },
        { 0x0190, 0x0190, 203, 1 },
        { 0x0191, 0x0191, 1, 1 },
        { 0x0193, 0x0193, 205, 1 },
        { 0x0194, 0x0194, 207, 1 },
        { 0x0196, 0x0196, 211, 1 },
        { 0x0197, 0x0197, 209, 1 },
        { 0x0198, 0x0198, 1, 1 },
        { 0x019C, 0x019C, 211, 1 },
        { 0x019D, 0x019D, 213, 1 },
        { 0x019F, 0x019F, 214, 1 },
        { 0x01A0, 0x01A4, 1, 2 },
        { 0x01A6, 0x01A6, 218, 1 },
        { 0x01A7, 0x01A7, 1, 1 },
        { 0x01A9, 0x01A9, 218, 1 },
        { 0x01AC, 0x01AC, 1, 1 },
        { 0x01AE, 0x01AE, 218, 1 },
        { 0x01AF, 0x01AF, 1, 1 },
        { 0x01B1, 0x01B2, 217, 1 },
        { 0x01B3, 0x01B5, 1, 2 },
        { 0x01B7, 0x01B7, 219, 1 },
        { 0x01B8, 0x01B8, 1, 1 },
        { 0x01BC, 0x01BC, 1, 1 },
        { 0x01C4, 0x01C4, 2, 1 },
        { 0x01C5, 0x01C5, 1, 1 },
        { 0x01C7, 0x01C7, 2, 1 },
        { 0x01C8, 0x01C8, 1, 1 },
        { 0x01CA, 0x01CA, 2, 1 },
        { 0x01CB, 0x01DB, 1, 2 },
        { 0x01DE, 0x01EE, 1, 2 },
        { 0x01F1, 0x01F1, 2, 1 },
        { 0x01F2, 0x01F4, 1, 2 },
        { 0x01F6, 0x01F6, -97, 1 },
        { 0x01F7, 0x01F7, -56, 1 },
        { 0x01F8, 0x021E, 1, 2 },
        { 0x0220, 0x0220, -130, 1 },
        { 0x0222, 0x0232, 1, 2 },
        { 0x023A, 0x023A, 10795, 1 },
        { 0x023B, 0x023B, 1, 1 },
        { 0x023D, 0x023D, -163, 1 },
        { 0x023E, 0x023E, 10792, 1 },
        { 0x0241, 0x0241, 1, 1 },
        { 0x0243, 0x0243, -195, 1 },
        { 0x0244, 0x0244, 69, 1 },
        { 0x0245, 0x0245, 71, 1 },
        { 0x0246, 0x024E, 1, 2 },
        { 0x0345, 0x0345, 116, 1 },
        { 0x0370, 0x0372, 1, 2 },
        { 0x0376, 0x0376, 1, 1 },
        { 0x037F, 0x037F, 116, 1 },
        { 0x0386, 0x0386, 38, 1 },
        { 0x0388, 0x038A, 37, 1 },
        { 0x038C, 0x038C, 64, 1 },
        { 0x038E, 0x038F, 63, 1 },
        { 0x0391, 0x03A1, 32, 1 },
        { 0x03A3, 0x03AB, 32, 1 },
        { 0x03C2, 0x03C2, 1, 1 },
        { 0x03CF, 0x03CF, 8, 1 },
        { 0x03D0, 0x03D0, -30, 1 },
        { 0x03D1, 0x03D1, -25, 1 },
        { 0x03D5, 0x03D5, -15, 1 },
        { 0x03D6, 0x03D6, -22, 1 },
        { 0x03D8, 0x03EE, 1, 2 },
        { 0x03F0, 0x03F0, -54, 1 },
        { 0x03F1, 0x03F1, -48, 1 },
        { 0x03F4, 0x03F4, -60, 1 },
        { 0x03F5, 0x03F5, -64, 1 },
        { 0x03F7, 0x03F7, 1, 1 },
        { 0x03F9, 0x03F9, -7, 1 },
        { 0x03FA, 0x03FA, 1, 1 },
        { 0x03FD, 0x03FF, -130, 1 },
        { 0x0400, 0x040F, 80, 1 },
        { 0x0410, 0x042F, 32, 1 },
        { 0x0460, 0x0480, 1, 2 },
        { 0x048A, 0x04BE, 1, 2 },
        { 0x04C0, 0x04C0, 15, 1 },
        { 0x04C1, 0x04CD, 1, 2 },
        { 0x04D0, 0x052E, 1, 2 },
        { 0x0531, 0x0556, 48, 1 },
        { 0x10A0, 0x10C5, 7264, 1 },
        { 0x10C7, 0x10C7, 7264, 1 },
        { 0x10CD, 0x10CD, 7264, 1 },
        { 0x13F8, 0x13FD, -8, 1 },
        { 0x1C80, 0x1C80, -6222, 1 },
        { 0x1C81, 0x1C81, -6221, 1 },
        { 0x1C82, 0x1C82, -6212, 1 },
        { 0x1C83, 0x1C84, -6210, 1 },
        { 0x1C85, 0x1C85, -6211, 1 },
        { 0x1C86, 0x1C86, -6204, 1 },
        { 0x1C87, 0x1C87, -6180, 1 },
        { 0x1C88, 0x1C88, 35267, 1 },
        { 0x1C90, 0x1CBA, -3008, 1 },
        { 0x1CBD, 0x1CBF, -3008, 1 },
        { 0x1E00, 0x1E94, 1, 2 },
        { 0x1E9B, 0x1E9B, -58, 1 },
        { 0x1E9E, 0x1E9E, -7615, 1 },
        { 0x1EA0, 0x1EFE, 1, 2 },
        { 0x1F08, 0x1F0F, -8, 1 },
        { 0x1F18, 0x1F1D, -8, 1 },
        { 0x1F28, 0x1F2F, -8, 1 },
        { 0x1F38, 0x1F3F, -8, 1 },
        { 0x1F48, 0x1F4D, -8, 1 },
        { 0x1F59, 0x1F5F, -8, 2 },
        { 0x1F68, 0x1F6F, -8, 1 },
        { 0x1F88, 0x1F8F, -8, 1 },
        { 0x1F98, 0x1F9F, -8, 1 },
        { 0x1FA8, 0x1FAF, -8, 1 },
        { 0x1FB8, 0x1FB9, -8, 1 },
        { 0x1FBA, 0x1FBB, -74, 1 },
        { 0x1FBC, 0x1FBC, -9, 1 },
        { 0x1FBE, 0x1FBE, -7173, 1 },
        { 0x1FC8, 0x1FCB, -86, 1 },
        { 0x1FCC, 0x1FCC, -9, 1 },
        { 0x1FD8, 0x1FD9, -8, 1 },
        { 0x1FDA, 0x1FDB, -100, 1 },
        { 0x1FE8, 0x1FE9, -8, 1 },
        { 0x1FEA, 0x1FEB, -112, 1 },
        { 0x1FEC, 0x1FEC, -7, 1 },
        { 0x1FF8, 0x1FF9, -128, 1 },
        { 0x1FFA, 0x1FFB, -126, 1 },
        { 0x1FFC, 0x1FFC, -9, 1 },
        { 0x2126, 0x2126, -7517, 1 },
        { 0x212A, 0x212A, -8383, 1 },
        { 0x212B, 0x212B, -8262, 1 },
        { 0x2132, 0x2132, 28, 1 },
        { 0x2160, 0x216F, 16, 1 },
        { 0x2183, 0x2183, 1, 1 },
        { 0x24B6, 0x24CF, 26, 1 },
        { 0x2C00, 0x2C2F, 48, 1 },
        { 0x2C60, 0x2C60, 1, 1 },
        { 0x2C62, 0x2C62, -10743, 1 },
        { 0x2C63, 0x2C63, -3814, 1 },
        { 0x2C64, 0x2C64, -10727, 1 },
        { 0x2C67, 0x2C6B, 1, 2 },
        { 0x2C6D, 0x2C6D, -10780, 1 },
        { 0x2C6E, 0x2C6E, -10749, 1 },
        { 0x2C6F, 0x2C6F, -10783, 1 },
        { 0x2C70, 0x2C70, -10782, 1 },
        { 0x2C72, 0x2C72, 1, 1 },
        { 0x2C75, 0x2C75, 1, 1 },
        { 0x2C7E, 0x2C7F, -10815, 1 },
        { 0x2C80, 0x2CE2, 1, 2 },
        { 0x2CEB, 0x2CED, 1, 2 },
        { 0x2CF2, 0x2CF2, 1, 1 },
        { 0xA640, 0xA66C, 1, 2 },
        { 0xA680, 0xA69A, 1, 2 },
        { 0xA722, 0xA72E, 1, 2 },
        { 0xA732, 0xA76E, 1, 2 },
        { 0xA779, 0xA77B, 1, 2 },
        { 0xA77D, 0xA77D, -35332, 1 },
        { 0xA77E, 0xA786, 1, 2 },
        { 0xA78B, 0xA78B, 1, 1 },
        { 0xA78D, 0xA78D, -42280, 1 },
        { 0xA790, 0xA792, 1, 2 },
        { 0xA796, 0xA7A8, 1, 2 },
        { 0xA7AA, 0xA7AA, -42308, 1 },
        { 0xA7AB, 0xA7AB, -42319, 1 },
        { 0xA7AC, 0xA7AC, -42315, 1 },
        { 0xA7AD, 0xA7AD, -42305, 1 },
        { 0xA7AE, 0xA7AE, -42308, 1 },
        { 0xA7B0, 0xA7B0, -42258, 1 },
        { 0xA7B1, 0xA7B1, -42282, 1 },
        { 0xA7B2, 0xA7B2, -42261, 1 },
        { 0xA7B3, 0xA7B3, 928, 1 },
        { 0xA7B4, 0xA7C2, 1, 2 },
        { 0xA7C4, 0xA7C4, -48, 1 },
        { 0xA7C5, 0xA7C5, -42307, 1 },
        { 0xA7C6, 0xA7C6, -35384, 1 },
        { 0xA7C7, 0xA7C9, 1, 2 },
        { 0xA7D0, 0xA7D0, 1, 1 },
        { 0xA7D6, 0xA7D8, 1, 2 },
        { 0xA7F5, 0xA7F5, 1, 1 },
        { 0xAB70, 0xABBF, -38864, 1 },
        { 0xFF21, 0xFF3A, 32, 1 },
    };

    // Unicode 14.0.0: 184 rows
    constexpr CaseRange upperRanges[] = {
        { 0x0061, 0x007A, -32, 1 },
        { 0x00B5, 0x00B5, 743, 1 },
        { 0x00E0, 0x00F6, -32, 1 },
        { 0x00F8, 0x00FE, -32, 1 },
        { 0x00FF, 0x00FF, 121, 1 },
        { 0x0101, 0x012F, -1, 2 },
        { 0x0131, 0x0131, -232, 1 },
        { 0x0133, 0x0137, -1, 2 },
        { 0x013A, 0x0148, -1, 2 },
        { 0x014B, 0x0177, -1, 2 },
        { 0x017A, 0x017E, -1, 2 },
        { 0x017F, 0x017F, -300, 1 },
        { 0x0180, 0x0180, 195, 1 },
        { 0x0183, 0x0185, -1, 2 },
        { 0x0188, 0x0188, -1, 1 },
        { 0x018C, 0x018C, -1, 1 },
        { 0x0192, 0x0192, -1, 1 },
        { 0x0195, 0x0195, 97, 1 },
        { 0x0199, 0x0199, -1, 1 },
        { 0x019A, 0x019A, 163, 1 },
        { 0x019E, 0x019E, 130, 1 },
        { 0x01A1, 0x01A5, -1, 2 },
        { 0x01A8, 0x01A8, -1, 1 },
        { 0x01AD, 0x01AD, -1, 1 },
        { 0x01B0, 0x01B0, -1, 1 },
        { 0x01B4, 0x01B6, -1, 2 },
        { 0x01B9, 0x01B9, -1, 1 },
        { 0x01BD, 0x01BD, -1, 1 },
        { 0x01BF, 0x01BF, 56, 1 },
        { 0x01C5, 0x01C5, -1, 1 },
        { 0x01C6, 0x01C6, -2, 1 },
        { 0x01C8, 0x01C8, -1, 1 },
        { 0x01C9, 0x01C9, -2, 1 },
        { 0x01CB, 0x01CB, -1, 1 },
        { 0x01CC, 0x01CC, -2, 1 },
        { 0x01CE, 0x01DC, -1, 2 },
        { 0x01DD, 0x01DD, -79, 1 },
        { 0x01DF, 0x01EF, -1, 2 },
        { 0x01F2, 0x01F2, -1, 1 },
        { 0x01F3, 0x01F3, -2, 1 },
        { 0x01F5, 0x01F5, -1, 1 },
        { 0x01F9, 0x021F, -1, 2 },
        { 0x0223, 0x0233, -1, 2 },
        { 0x023C, 0x023C, -1, 1 },
        { 0x023F, 0x0240, 10815, 1 },
        { 0x0242, 0x0242, -1, 1 },
        { 0x0247, 0x024F, -1, 2 },
        { 0x0250, 0x0250, 10783, 1 },
        { 0x0251, 0x0251, 10780, 1 },
        { 0x0252, 0x0252, 10782, 1 },
        { 0x0253, 0x0253, -210, 1 },
        { 0x0254, 0x0254, -206, 1 },
        { 0x0256, 0x0257, -205, 1 },
        { 0x0259, 0x0259, -202, 1 },
        { 0x025B, 0x025B, -203, 1 },
        { 0x025C, 0x025C, 42319, 1 },
        { 0x0260, 0x0260, -205, 1 },
        { 0x0261, 0x0261, 42315, 1 },
        { 0x0263, 0x0263, -207, 1 },
        { 0x0265, 0x0265, 42280, 1 },
        { 0x0266, 0x0266, 42308, 1 },
        { 0x0268, 0x0268, -209, 1 },
        { 0x0269, 0x0269, -211, 1 },
        { 0x026A, 0x026A, 42308, 1 },
        { 0x026B, 0x026B, 10743, 1 },
        { 0x026C, 0x026C, 42305, 1 },
        { 0x026F, 0x026F, -211, 1 },
        { 0x0271, 0x0271, 10749, 1 },
        { 0x0272, 0x0272, -213, 1 },
        { 0x0275, 0x0275, -214, 1 },
        { 0x027D, 0x027D, 10727, 1 },
        { 0x0280, 0x0280, -218, 1 },
        { 0x0282, 0x0282, 42307, 1 },
        { 0x0283, 0x0283, -218, 1 },
        { 0x0287, 0x0287, 42282, 1 },
        { 0x0288, 0x0288, -218, 1 },
        { 0x0289, 0x0289, -69, 1 },
        { 0x028A, 0x028B, -217, 1 },
        { 0x028C, 0x028C, -71, 1 },
        { 0x0292, 0x0292, -219, 1 },
        { 0x029D, 0x029D, 42261, 1 },
        { 0x029E, 0x029E, 42258, 1 },
        { 0x0345, 0x0345, 84, 1 },
        { 0x0371, 0x0373, -1, 2 },
        { 0x0377, 0x0377, -1, 1 },
        { 0x037B, 0x037D, 130, 1 },
        { 0x03AC, 0x03AC, -38, 1 },
        { 0x03AD, 0x03AF, -37, 1 },
        { 0x03B1, 0x03C1, -32, 1 },
        { 0x03C2, 0x03C2, -31, 1 },
        { 0x03C3, 0x03CB, -32, 1 },
        { 0x03CC, 0x03CC, -64, 1 },
        { 0x03CD, 0x03CE, -63, 1 },
        { 0x03D0, 0x03D0, -62, 1 },
        { 0x03D1, 0x03D1, -57, 1 },
        { 0x03D5, 0x03D5, -47, 1 },
        { 0x03D6, 0x03D6, -54, 1 },
        { 0x03D7, 0x03D7, -8, 1 },
        { 0x03D9, 0x03EF, -1, 2 },
        { 0x03F0, 0x03F0, -86, 1 },
        { 0x03F1, 0x03F1, -80, 1 },
        { 0x03F2, 0x03F2, 7, 1 },
        { 0x03F3, 0x03F3, -116, 1 },
        { 0x03F5, 0x03F5, -96, 1 },
        { 0x03F8, 0x03F8, -1, 1 },
        { 0x03FB, 0x03FB, -1, 1 },
        { 0x0430, 0x044F, -32, 1 },
        { 0x0450, 0x045F, -80, 1 },
        { 0x0461, 0x0481, -1, 2 },
        { 0x048B, 0x04BF, -1, 2 },
        { 0x04C2, 0x04CE, -1, 2 },
        { 0x04CF, 0x04CF, -15, 1 },
        { 0x04D1, 0x052F, -1, 2 },
        { 0x0561, 0x0586, -48, 1 },
        { 0x10D0, 0x10FA, 3008, 1 },
        { 0x10FD, 0x10FF, 3008, 1 },
        { 0x13F8, 0x13FD, -8, 1 },
        { 0x1C80, 0x1C80, -6254, 1 },
        { 0x1C81, 0x1C81, -6253, 1 },
        { 0x1C82, 0x1C82, -6244, 1 },
        { 0x1C83, 0x1C84, -6242, 1 },
        { 0x1C85, 0x1C85, -6243, 1 },
        { 0x1C86, 0x1C86, -6236, 1 },
        { 0x1C87, 0x1C87, -6181, 1 },
        { 0x1C88, 0x1C88, 35266, 1 },
        { 0x1D79, 0x1D79, 35332, 1 },
        { 0x1D7D, 0x1D7D, 3814, 1 },
        { 0x1D8E, 0x1D8E, 35384, 1 },
        { 0x1E01, 0x1E95, -1, 2 },
        { 0x1E9B, 0x1E9B, -59, 1 },
        { 0x1EA1, 0x1EFF, -1, 2 },
        { 0x1F00, 0x1F07, 8, 1 },
        { 0x1F10, 0x1F15, 8, 1 },
        { 0x1F20, 0x1F27, 8, 1 },
        { 0x1F30, 0x1F37, 8, 1 },
        { 0x1F40, 0x1F45, 8, 1 },
        { 0x1F51, 0x1F57, 8, 2 },
        { 0x1F60, 0x1F67, 8, 1 },
        { 0x1F70, 0x1F71, 74, 1 },
        { 0x1F72, 0x1F75, 86, 1 },
        { 0x1F76, 0x1F77, 100, 1 },
        { 0x1F78, 0x1F79, 128, 1 },
        { 0x1F7A, 0x1F7B, 112, 1 },
        { 0x1F7C, 0x1F7D, 126, 1 },
        { 0x1FB0, 0x1FB1, 8, 1 },
        { 0x1FBE, 0x1FBE, -7205, 1 },
        { 0x1FD0, 0x1FD1, 8, 1 },
        { 0x1FE0, 0x1FE1, 8, 1 },
        { 0x1FE5, 0x1FE5, 7, 1 },
        { 0x214E, 0x214E, -28, 1 },
        { 0x2170, 0x217F, -16, 1 },
        { 0x2184, 0x2184, -1, 1 },
        { 0x24D0, 0x24E9, -26, 1 },
        { 0x2C30, 0x2C5F, -48, 1 },
        { 0x2C61, 0x2C61, -1, 1 },
        { 0x2C65, 0x2C65, -10795, 1 },
        { 0x2C66, 0x2C66, -10792, 1 },
        { 0x2C68, 0x2C6C, -1, 2 },
        { 0x2C73, 0x2C73, -1, 1 },
        { 0x2C76, 0x2C76, -1, 1 },
        { 0x2C81, 0x2CE3, -1, 2 },
        { 0x2CEC, 0x2CEE, -1, 2 },
        { 0x2CF3, 0x2CF3, -1, 1 },
        { 0x2D00, 0x2D25, -7264, 1 },
        { 0x2D27, 0x2D27, -7264, 1 },
        { 0x2D2D, 0x2D2D, -7264, 1 },
        { 0xA641, 0xA66D, -1, 2 },
        { 0xA681, 0xA69B, -1, 2 },
        { 0xA723, 0xA72F, -1, 2 },
        { 0xA733, 0xA76F, -1, 2 },
        { 0xA77A, 0xA77C, -1, 2 },
        { 0xA77F, 0xA787, -1, 2 },
        { 0xA78C, 0xA78C, -1, 1 },
        { 0xA791, 0xA793, -1, 2 },
        { 0xA794, 0xA794, 48, 1 },
        { 0xA797, 0xA7A9, -1, 2 },
        { 0xA7B5, 0xA7C3, -1, 2 },
        { 0xA7C8, 0xA7CA, -1, 2 },
        { 0xA7D1, 0xA7D1, -1, 1 },
        { 0xA7D7, 0xA7D9, -1, 2 },
        { 0xA7F6, 0xA7F6, -1, 1 },
        { 0xAB53, 0xAB53, -928, 1 },
        { 0xAB70, 0xABBF, -38864, 1 },
        { 0xFF41, 0xFF5A, -32, 1 },
    };

    template <size_t size>
    juce::juce_wchar mapThrough (const CaseRange (&table)[size], juce::juce_wchar c) noexcept
    {
        const auto* it = std::upper_bound (std::begin (table), std::end (table), c,
                                           [] (juce::juce_wchar value, const CaseRange& r) { return value < (juce::juce_wchar) r.first; });

        if (it == std::begin (table))
            return c;

        --it;

        if (c > (juce::juce_wchar) it->last || (c - (juce::juce_wchar) it->first) % it->stride != 0)
            return c;

        return (juce::juce_wchar) ((int) c + it->delta);
    }

    //==============================================================================================
    juce::File folderFrom (const juce::File& base, std::initializer_list<const char*> names)
    {
        auto result = base;

        for (auto* name : names)
            result = result.getChildFile (juce::String (name));

        return result;
    }

    // Keeps the UTF-8 form of a path alive for the system calls below.
    struct NativePath
    {
        explicit NativePath (const juce::File& f) : text (f.getFullPathName()) {}
        const char* get() const noexcept { return text.toRawUTF8(); }
        juce::String text;
    };

    bool lstatPath (const char* path, struct stat& info) noexcept
    {
        return ::lstat (path, &info) == 0;
    }

    bool sameEntry (const struct stat& a, const struct stat& b) noexcept
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // One rename that refuses an existing target: with the kernel's no-replace flag, or, where the
    // file system lacks it, by looking first (the only form left there; it never deletes a file).
    bool renameOnce (const char* from, const char* to, bool haveNoReplaceFlag) noexcept
    {
        if (haveNoReplaceFlag)
            return ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;

        struct stat existing;

        if (lstatPath (to, existing))
        {
            errno = EEXIST;
            return false;
        }

        return ::rename (from, to) == 0;
    }

    juce::String randomHex()
    {
        return juce::String::toHexString ((juce::int64) juce::Random().nextInt64() & 0x7fffffffffffffffLL);
    }

    // The target is the source's own entry under another spelling (a case-insensitive file system):
    // a direct rename would change nothing or be refused, so step through a fresh temporary name.
    // Should the second step fail, the entry goes back to its old name.
    bool renameThroughTemporary (const juce::File& from, const juce::File& to, bool haveNoReplaceFlag)
    {
        const NativePath source (from), target (to);

        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const NativePath temporary (from.getParentDirectory().getChildFile (".n75-rename-" + randomHex()));

            if (! renameOnce (source.get(), temporary.get(), haveNoReplaceFlag))
            {
                if (errno == EEXIST)
                    continue;

                return false;
            }

            if (renameOnce (temporary.get(), target.get(), haveNoReplaceFlag))
                return true;

            renameOnce (temporary.get(), source.get(), haveNoReplaceFlag);
            return false;
        }

        return false;
    }

    // Copies a regular file to a new path (never over an existing entry), keeping its permissions.
    // True only when every byte was written and flushed to disk: juce::File::copyFileTo ignores a
    // write the disk cuts short and reports the truncated copy as a success.
    bool copyFileChecked (const juce::File& from, const juce::File& to, const struct stat& sourceInfo)
    {
        const int in = ::open (NativePath (from).get(), O_RDONLY | O_CLOEXEC);

        if (in < 0)
            return false;

        const int out = ::open (NativePath (to).get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (out < 0)
        {
            ::close (in);
            return false;
        }

        char buffer[65536];
        off_t copied = 0;
        bool ok = true;

        while (ok)
        {
            const auto got = ::read (in, buffer, sizeof (buffer));

            if (got == 0)
                break;

            if (got < 0)
            {
                ok = errno == EINTR;
                continue;
            }

            ok = writeAll (out, buffer, (size_t) got);
            copied += got;
        }

        ::close (in);
        ok = ok && copied == sourceInfo.st_size && ::fchmod (out, sourceInfo.st_mode & 07777) == 0 && ::fsync (out) == 0;
        ok = (::close (out) == 0) && ok;

        if (! ok)
            ::unlink (NativePath (to).get());

        return ok;
    }

    // A file on another volume: copy it next to the target under a temporary name, put the copy in
    // place without replacing anything, then remove the original. Folders are not moved this way.
    bool moveFileAcrossVolumes (const juce::File& from, const juce::File& to)
    {
        struct stat info;

        if (! lstatPath (NativePath (from).get(), info) || ! S_ISREG (info.st_mode))
            return false;

        const auto temporary = to.getParentDirectory().getChildFile (".n75-move-" + randomHex());

        if (! copyFileChecked (from, temporary, info))
            return false;

        if (! renameNoReplace (temporary, to))
        {
            temporary.deleteFile();
            return false;
        }

        if (from.deleteFile())
            return true;

        to.deleteFile();    // the copy we just made; the original stays where it was
        return false;
    }

    //==============================================================================================
    // The canonical form of a path: every symbolic link resolved. A tail that does not exist yet is
    // appended to its deepest existing ancestor; a dangling link gives an empty result.
    juce::String canonicalPath (const juce::File& file)
    {
        auto existing = file;
        juce::StringArray tail;

        for (;;)
        {
            struct stat info;
            const NativePath native (existing);

            if (lstatPath (native.get(), info))
            {
                char* resolved = ::realpath (native.get(), nullptr);

                if (resolved == nullptr)
                    return {};

                // A name that is not valid text cannot be compared: it resolves to nothing.
                const auto decoded = textFromUtf8 (resolved, std::strlen (resolved));
                std::free (resolved);

                if (! decoded.has_value())
                    return {};

                auto result = *decoded;

                for (int i = tail.size(); --i >= 0;)
                    result = (result.endsWithChar ('/') ? result : result + "/") + tail[i];

                return result;
            }

            const auto parent = existing.getParentDirectory();

            if (parent == existing)
                return {};

            tail.add (existing.getFileName());
            existing = parent;
        }
    }

    //==============================================================================================
    // The first executable of that name on PATH, or empty.
    std::string findProgram (const char* name)
    {
        const char* path = std::getenv ("PATH");
        const std::string folders = (path != nullptr && *path != 0) ? path : "/usr/local/bin:/usr/bin:/bin";

        for (size_t start = 0; start <= folders.size();)
        {
            const auto end = std::min (folders.find (':', start), folders.size());
            const auto folder = folders.substr (start, end - start);
            const auto candidate = (folder.empty() ? std::string (".") : folder) + "/" + name;

            if (::access (candidate.c_str(), X_OK) == 0)
                return candidate;

            start = end + 1;
        }

        return {};
    }

    // The argument vector of a program call; the strings must outlive it.
    std::vector<char*> makeArgv (const std::string& program, const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        argv.push_back (const_cast<char*> (program.c_str()));

        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));

        argv.push_back (nullptr);
        return argv;
    }

    void waitForChild (pid_t child, int& status) noexcept
    {
        while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }

    // Runs a program with these arguments, never through a shell, detached from this process: the
    // intermediate child exits at once and the program is left to init, so no thread of ours waits
    // for it (the plug-in may be unloaded long before it ends) and no zombie stays behind.
    bool spawnDetached (const std::string& program, const std::vector<std::string>& arguments)
    {
        const auto argv = makeArgv (program, arguments);
        const pid_t child = ::fork();

        if (child < 0)
            return false;

        if (child == 0)
        {
            // Only async-signal-safe calls from here on: this process was forked from a threaded one.
            if (::fork() == 0)
            {
                ::setsid();
                ::execv (argv[0], argv.data());
            }

            ::_exit (0);
        }

        int status = 0;
        waitForChild (child, status);
        return true;
    }

    // The watcher between this process and the opener: it runs the opener, waits for it and
    // writes its exit status into report. It is a grandchild of ours and so belongs to init once
    // its parent has exited; nothing of this process waits for it. Async-signal-safe calls only.
    [[noreturn]] void runOpenerWatcher (char* const* argv, int report) noexcept
    {
        ::setsid();
        const pid_t opener = ::fork();

        if (opener == 0)
        {
            ::execv (argv[0], argv);
            ::_exit (127);
        }

        int result = 127;

        if (opener > 0)
        {
            int status = 0;
            waitForChild (opener, status);
            result = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }

        [[maybe_unused]] const auto written = ::write (report, &result, sizeof (result));
        ::_exit (0);
    }

    bool openWithDesktop (const juce::String& target)
    {
        const auto text = target.toStdString();

        if (const auto opener = findProgram ("xdg-open"); ! opener.empty())
            return spawnDetached (opener, { text });

        if (const auto gio = findProgram ("gio"); ! gio.empty())
            return spawnDetached (gio, { "open", text });

        return false;
    }

    //==============================================================================================
    juce::File trashFolder()
    {
        if (const char* dataHome = std::getenv ("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/')
            if (const auto folder = textFromUtf8 (dataHome, std::strlen (dataHome)))
                return juce::File (*folder).getChildFile ("Trash");

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
    }

    bool makePrivateFolder (const juce::File& folder)
    {
        if (folder.isDirectory())
            return true;

        if (! folder.getParentDirectory().createDirectory())
            return false;

        return ::mkdir (NativePath (folder).get(), 0700) == 0 || folder.isDirectory();
    }

    // The path as the trash information file stores it: percent-encoded UTF-8, '/' kept.
    juce::String encodeTrashPath (const juce::String& path)
    {
        juce::String result;
        const char* bytes = path.toRawUTF8();

        for (size_t i = 0; bytes[i] != 0; ++i)
        {
            const auto c = (unsigned char) bytes[i];

            if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || juce::String ("-_.!~*'()/").containsChar ((juce::juce_wchar) c))
                result += (char) c;
            else
                result += "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }

        return result;
    }

    juce::String localDeletionDate()
    {
        const auto now = std::time (nullptr);
        std::tm parts {};
        localtime_r (&now, &parts);
        char text[32] = {};
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &parts);
        return text;
    }

    bool writeNewFile (const juce::File& file, const juce::String& content)
    {
        const int fd = ::open (NativePath (file).get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
            return false;

        const char* bytes = content.toRawUTF8();
        const bool ok = writeAll (fd, bytes, std::strlen (bytes));
        return (::close (fd) == 0) && ok;
    }
}

//==================================================================================================
juce::File userAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File commonDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File makerAppDataFolder()     { return folderFrom (userAppDataFolder(), { makerName }); }
juce::File productAppDataFolder()   { return folderFrom (userAppDataFolder(), { makerName, productName }); }
juce::File settingsFolder()         { return productAppDataFolder().getChildFile ("Settings"); }
juce::File midiMapFolder()          { return folderFrom (userAppDataFolder(), { "Corvane Tessly MIDI", productName }); }
juce::File supportFolder()          { return folderFrom (userAppDataFolder(), { "Application Support", makerName, productName }); }
juce::File footswitchFile()         { return supportFolder().getChildFile ("Footswitch.txt"); }
juce::File recentLoopsFile()        { return supportFolder().getChildFile ("Recent Loops.txt"); }

juce::File propertiesFile (const juce::String& folderName, const juce::String& applicationName,
                           const juce::String& filenameSuffix)
{
    auto folder = userAppDataFolder();

    for (const auto& part : juce::StringArray::fromTokens (folderName, "/", {}))
        if (part.isNotEmpty())
            folder = folder.getChildFile (part);

    const auto suffix = filenameSuffix.trimCharactersAtStart (".");
    return folder.getChildFile (suffix.isEmpty() ? applicationName : applicationName + "." + suffix);
}

juce::File productDocumentsFolder() { return folderFrom (commonDocumentsFolder(), { makerName, productName }); }
juce::File bankRootFolder()         { return productDocumentsFolder().getChildFile ("Presets"); }
juce::File loopsFolder()            { return productDocumentsFolder().getChildFile ("Loops"); }
juce::File userGuidesFolder()       { return productDocumentsFolder().getChildFile ("User Guides"); }

juce::File userGuideFile (const juce::String& suffix)
{
    return userGuidesFolder().getChildFile (juce::String (productName) + " User Guide-" + suffix);
}

//==================================================================================================
juce::int64 modificationTimeNs (const juce::File& file)
{
    struct stat info;

    if (file.getFullPathName().isEmpty() || ::stat (NativePath (file).get(), &info) != 0)
        return 0;

    return (juce::int64) info.st_mtim.tv_sec * 1000000000LL + (juce::int64) info.st_mtim.tv_nsec;
}

juce::int64 modificationTimeMs (const juce::File& file)
{
    const auto ns = modificationTimeNs (file);
    return ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000);
}

//==================================================================================================
bool renameNoReplace (const juce::File& from, const juce::File& to)
{
    if (from.getFullPathName().isEmpty() || to.getFullPathName().isEmpty())
        return false;

    const NativePath source (from), target (to);
    struct stat sourceInfo;

    if (! lstatPath (source.get(), sourceInfo))
        return false;

    if (from.getFullPathName() == to.getFullPathName())
        return true;

    if (::renameat2 (AT_FDCWD, source.get(), AT_FDCWD, target.get(), RENAME_NOREPLACE) == 0)
        return true;

    const int error = errno;

    if (error == EEXIST)
    {
        struct stat targetInfo;

        // Only the very same entry under another spelling may "be in the way"; anything else stays.
        if (lstatPath (target.get(), targetInfo) && sameEntry (sourceInfo, targetInfo)
              && from.getParentDirectory() == to.getParentDirectory())
            return renameThroughTemporary (from, to, true);

        return false;
    }

    if (error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP)
        return detail::renameNoReplaceFallback (from, to);

    if (error == EXDEV)
        return moveFileAcrossVolumes (from, to);

    return false;
}

bool detail::renameNoReplaceFallback (const juce::File& from, const juce::File& to)
{
    const NativePath source (from), target (to);
    struct stat sourceInfo, targetInfo;

    if (! lstatPath (source.get(), sourceInfo))
        return false;

    if (lstatPath (target.get(), targetInfo))
    {
        if (sameEntry (sourceInfo, targetInfo) && from.getParentDirectory() == to.getParentDirectory())
            return renameThroughTemporary (from, to, false);

        return false;
    }

    // A second name for a file is refused atomically when the target exists; dropping the old
    // name then completes the rename. Folders cannot be linked, and some file systems cannot link.
    if (! S_ISDIR (sourceInfo.st_mode))
    {
        if (::link (source.get(), target.get()) == 0)
        {
            if (::unlink (source.get()) == 0)
                return true;

            ::unlink (target.get());
            return false;
        }

        if (errno == EEXIST)
            return false;

        if (errno == EXDEV)
            return moveFileAcrossVolumes (from, to);
    }

    return renameOnce (source.get(), target.get(), false);
}

bool replaceFileAtomically (const juce::File& replacement, const juce::File& target)
{
    if (replacement.getFullPathName().isEmpty() || target.getFullPathName().isEmpty()
          || replacement.getParentDirectory() != target.getParentDirectory())
        return false;

    if (::rename (NativePath (replacement).get(), NativePath (target).get()) != 0)
        return false;

    // The rename itself must survive a power cut too, not only the file's bytes.
    const int folder = ::open (NativePath (target.getParentDirectory()).get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return true;
}

bool replaceFileWithData (const juce::File& target, const void* data, size_t size, int temporaryFileOptions)
{
    if (target.getFullPathName().isEmpty())
        return false;

    // Deletes the temporary file on every way out that leaves one.
    juce::TemporaryFile temp (target, temporaryFileOptions);
    const auto& tempFile = temp.getFile();

    {
        juce::FileOutputStream out (tempFile, 16384);

        if (! out.openedOk())
            return false;

        const bool written = size == 0 || out.write (data, size);
        out.flush();    // the buffer, then fsync

        if (! written || out.getStatus().failed())
            return false;
    }

    return tempFile.getSize() == (juce::int64) size && replaceFileAtomically (tempFile, target);
}

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return file.getFullPathName().isNotEmpty() && ::stat (NativePath (file).get(), &info) == 0 && S_ISREG (info.st_mode);
}

bool isReadOnlyFile (const juce::File& file)
{
    struct stat info;
    const NativePath native (file);

    if (file.getFullPathName().isEmpty() || ::stat (native.get(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (native.get(), W_OK) != 0;
}

bool moveToTrash (const juce::File& file)
{
    struct stat info;

    if (file.getFullPathName().isEmpty() || ! lstatPath (NativePath (file).get(), info))
        return false;

    const auto trash = trashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    if (! makePrivateFolder (trash) || ! makePrivateFolder (filesFolder) || ! makePrivateFolder (infoFolder))
        return false;

    const bool isFolder = S_ISDIR (info.st_mode);
    const auto stem = isFolder ? file.getFileName() : file.getFileNameWithoutExtension();
    const auto extension = isFolder ? juce::String() : file.getFileExtension();
    const auto description = "[Trash Info]\nPath=" + encodeTrashPath (file.getFullPathName())
                           + "\nDeletionDate=" + localDeletionDate() + "\n";

    for (int n = 1; n <= 1000; ++n)
    {
        const auto name = (n == 1 ? stem : stem + " " + juce::String (n)) + extension;
        const auto infoFile = infoFolder.getChildFile (name + ".trashinfo");
        const auto trashed = filesFolder.getChildFile (name);

        if (! writeNewFile (infoFile, description))
        {
            if (errno == EEXIST)
                continue;

            return false;
        }

        if (renameNoReplace (file, trashed))
            return true;

        infoFile.deleteFile();

        struct stat existing;

        if (! lstatPath (NativePath (trashed).get(), existing))
            return false;    // the move itself failed, not the name
    }

    return false;
}

//==================================================================================================
bool openWithSystem (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && openWithDesktop (file.getFullPathName());
}

bool openUrl (const juce::String& address)
{
    return address.isNotEmpty() && openWithDesktop (address);
}

bool revealInFileManager (const juce::File& fileOrFolder)
{
    return openWithSystem (fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory());
}

juce::String fileManagerName()
{
    return "the file manager";
}

//==================================================================================================
DesktopOpening::DesktopOpening (int readEnd, juce::String opener) noexcept
    : fd (readEnd), openerName (std::move (opener))
{
}

DesktopOpening DesktopOpening::finished (Outcome result, const juce::String& opener, int status)
{
    DesktopOpening opening (-1, opener);
    opening.finish (result, status);
    return opening;
}

DesktopOpening DesktopOpening::watching (int reportFd, const juce::String& opener)
{
    if (reportFd >= 0)
        ::fcntl (reportFd, F_SETFL, ::fcntl (reportFd, F_GETFL) | O_NONBLOCK);

    return DesktopOpening (reportFd, opener);
}

DesktopOpening::DesktopOpening (DesktopOpening&& other) noexcept
    : fd (std::exchange (other.fd, -1)), outcome (other.outcome), openerName (std::move (other.openerName)),
      exitStatus (other.exitStatus)
{
}

DesktopOpening& DesktopOpening::operator= (DesktopOpening&& other) noexcept
{
    if (this != &other)
    {
        if (fd >= 0)
            ::close (fd);

        fd = std::exchange (other.fd, -1);
        outcome = other.outcome;
        openerName = std::move (other.openerName);
        exitStatus = other.exitStatus;
    }

    return *this;
}

DesktopOpening::~DesktopOpening()
{
    if (fd >= 0)
        ::close (fd);
}

void DesktopOpening::finish (Outcome result, int status) noexcept
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
    outcome = result;
    exitStatus = status;
}

DesktopOpening::Outcome DesktopOpening::poll()
{
    if (fd < 0)
        return outcome;

    int status = 0;
    const auto got = ::read (fd, &status, sizeof (status));

    if (got == (ssize_t) sizeof (status))
        finish (status == 0 ? Outcome::opened : Outcome::failed, status);
    else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return Outcome::running;
    else
        finish (Outcome::failed, -1);    // the watcher ended without a word

    return outcome;
}

DesktopOpening startDesktopOpen (const juce::String& target)
{
    const auto text = target.toStdString();
    std::string program;
    std::vector<std::string> arguments;
    juce::String name;

    if (program = findProgram ("xdg-open"); ! program.empty())
    {
        arguments = { text };
        name = "xdg-open";
    }
    else if (program = findProgram ("gio"); ! program.empty())
    {
        arguments = { "open", text };
        name = "gio open";
    }
    else
    {
        return DesktopOpening::finished (DesktopOpening::Outcome::noOpener);
    }

    if (target.isEmpty())
        return DesktopOpening::finished (DesktopOpening::Outcome::failed, name, -1);

    // Built before forking: the children may only make async-signal-safe calls.
    const auto argv = makeArgv (program, arguments);
    int report[2];

    if (::pipe2 (report, O_CLOEXEC) != 0)
        return DesktopOpening::finished (DesktopOpening::Outcome::failed, name, 127);

    const pid_t child = ::fork();

    if (child == 0)
    {
        ::close (report[0]);

        if (::fork() == 0)
            runOpenerWatcher (argv.data(), report[1]);

        ::_exit (0);
    }

    ::close (report[1]);

    if (child < 0)
    {
        ::close (report[0]);
        return DesktopOpening::finished (DesktopOpening::Outcome::failed, name, 127);
    }

    int status = 0;
    waitForChild (child, status);
    return DesktopOpening::watching (report[0], name);
}

//==================================================================================================
juce::juce_wchar foldCase (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;

    return c > 0xffff ? c : mapThrough (foldRanges, c);
}

juce::juce_wchar toUpperCase (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;

    return c > 0xffff ? c : mapThrough (upperRanges, c);
}

juce::String foldCase (const juce::String& text)
{
    auto p = text.getCharPointer();

    // Most texts are already folded: hand back the same string without building a new one.
    for (auto scan = p; ! scan.isEmpty(); ++scan)
    {
        if (foldCase (*scan) != *scan)
        {
            std::vector<juce::juce_wchar> folded;
            folded.reserve ((size_t) text.length() + 1);

            for (; ! p.isEmpty(); ++p)
                folded.push_back (foldCase (*p));

            folded.push_back (0);
            return juce::String (juce::CharPointer_UTF32 (folded.data()));
        }
    }

    return text;
}

bool equalsIgnoringCase (const juce::String& a, const juce::String& b) noexcept
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();

    for (;;)
    {
        const auto c1 = p.getAndAdvance();
        const auto c2 = q.getAndAdvance();

        if (c1 != c2 && foldCase (c1) != foldCase (c2))
            return false;

        if (c1 == 0)
            return true;
    }
}

bool startsWithIgnoringCase (const juce::String& text, const juce::String& prefix) noexcept
{
    auto p = text.getCharPointer();

    for (auto q = prefix.getCharPointer(); ! q.isEmpty();)
    {
        const auto c1 = p.getAndAdvance();
        const auto c2 = q.getAndAdvance();

        if (c1 == 0 || (c1 != c2 && foldCase (c1) != foldCase (c2)))
            return false;
    }

    return true;
}

bool isLetterOrDigit (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');

    if (c < 0xc0)
        return c == 0xaa || c == 0xb5 || c == 0xba;

    if (c <= 0x24f)
        return c != 0xd7 && c != 0xf7;

    return foldCase (c) != c || toUpperCase (c) != c;
}

//==================================================================================================
namespace
{
    using Chars = juce::String::CharPointerType;

    bool isAsciiDigit (juce::juce_wchar c) noexcept   { return c >= '0' && c <= '9'; }

    bool isBlank (juce::juce_wchar c) noexcept        { return c == ' ' || (c >= 9 && c <= 13); }

    // Runs of digits without leading zeros: the longer run is the larger number, else the first
    // differing digit decides.
    int compareDigitRunsByValue (Chars s1, Chars s2) noexcept
    {
        for (int bias = 0;;)
        {
            const auto c1 = s1.getAndAdvance();
            const auto c2 = s2.getAndAdvance();
            const bool digit1 = isAsciiDigit (c1), digit2 = isAsciiDigit (c2);

            if (! (digit1 || digit2))   return bias;
            if (! digit1)               return -1;
            if (! digit2)               return 1;

            if (c1 != c2 && bias == 0)
                bias = c1 < c2 ? -1 : 1;
        }
    }

    // Runs with a leading zero compare digit by digit, as fractions do.
    int compareDigitRunsAsFractions (Chars s1, Chars s2) noexcept
    {
        for (;;)
        {
            const auto c1 = s1.getAndAdvance();
            const auto c2 = s2.getAndAdvance();
            const bool digit1 = isAsciiDigit (c1), digit2 = isAsciiDigit (c2);

            if (! (digit1 || digit2))   return 0;
            if (! digit1)               return -1;
            if (! digit2)               return 1;
            if (c1 < c2)                return -1;
            if (c1 > c2)                return 1;
        }
    }

    Chars skipBlanks (Chars s) noexcept
    {
        while (isBlank (*s))
            ++s;

        return s;
    }
}

int compareNatural (const juce::String& a, const juce::String& b) noexcept
{
    auto s1 = a.getCharPointer();
    auto s2 = b.getCharPointer();

    for (bool firstLoop = true;; firstLoop = false)
    {
        const bool blank1 = isBlank (*s1);
        const bool blank2 = isBlank (*s2);

        if (! firstLoop && (blank1 != blank2))
        {
            if (s1.isEmpty())  return -1;
            if (s2.isEmpty())  return 1;

            return blank2 ? 1 : -1;
        }

        if (blank1)  s1 = skipBlanks (s1);
        if (blank2)  s2 = skipBlanks (s2);

        if (isAsciiDigit (*s1) && isAsciiDigit (*s2))
        {
            const auto result = (*s1 == '0' || *s2 == '0') ? compareDigitRunsAsFractions (s1, s2)
                                                           : compareDigitRunsByValue (s1, s2);

            if (result != 0)
                return result;
        }

        auto c1 = s1.getAndAdvance();
        auto c2 = s2.getAndAdvance();

        if (c1 != c2)
        {
            c1 = foldCase (c1);
            c2 = foldCase (c2);
        }

        if (c1 == c2)
        {
            if (c1 == 0)
                return 0;

            continue;
        }

        const bool alnum1 = isLetterOrDigit (c1);
        const bool alnum2 = isLetterOrDigit (c2);

        if (alnum2 && ! alnum1)  return -1;
        if (alnum1 && ! alnum2)  return 1;

        return c1 < c2 ? -1 : 1;
    }
}

//==================================================================================================
juce::File childFile (const juce::File& folder, const juce::String& name)
{
    const auto base = folder.getFullPathName();
    return juce::File (base.endsWithChar ('/') ? base + name : base + "/" + name);
}

bool areSameEntry (const juce::File& a, const juce::File& b)
{
    struct stat first, second;
    return a.getFullPathName().isNotEmpty() && b.getFullPathName().isNotEmpty()
        && lstatPath (NativePath (a).get(), first) && lstatPath (NativePath (b).get(), second)
        && sameEntry (first, second);
}

bool isInsideResolvingLinks (const juce::File& file, const juce::File& folder)
{
    if (file.getFullPathName().isEmpty() || folder.getFullPathName().isEmpty())
        return false;

    const auto inner = canonicalPath (file);
    auto outer = canonicalPath (folder);

    if (inner.isEmpty() || outer.isEmpty())
        return false;

    if (! outer.endsWithChar ('/'))
        outer += "/";

    return inner.length() > outer.length() && inner.startsWith (outer);
}

//==================================================================================================
bool writeAll (int fd, const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const char*> (data);

    for (size_t done = 0; done < size;)
    {
        const auto put = ::write (fd, bytes + done, size - done);

        if (put > 0)
            done += (size_t) put;
        else if (put < 0 && errno == EINTR)
            continue;
        else
            return false;
    }

    return true;
}

//==================================================================================================
double readDouble (const juce::String& text)
{
    // Numbers are ASCII: the text ends at the first byte that is not. JUCE would decode an
    // overlong form such as "\xc1\x85" as 'E' and read an exponent that the cut below never saw.
    const auto* raw = text.toRawUTF8();
    size_t length = 0;

    while (raw[length] != 0 && (unsigned char) raw[length] < 0x80)
        ++length;

    const std::string_view in (raw, length);

    if (in.find_first_of ("eE") == std::string_view::npos)
        return juce::String (raw, length).getDoubleValue();

    std::string out;
    out.reserve (in.size());

    for (size_t i = 0; i < in.size();)
    {
        const char c = in[i++];
        out += c;

        if (c != 'e' && c != 'E')
            continue;

        if (i < in.size() && (in[i] == '+' || in[i] == '-'))
            out += in[i++];

        const size_t digitsStart = i;
        size_t significant = 0;

        for (; i < in.size() && in[i] >= '0' && in[i] <= '9'; ++i)
            if (significant > 0 || in[i] != '0')
                ++significant;

        if (significant > 5)
            out += "99999";
        else
            out.append (in, digitsStart, i - digitsStart);
    }

    return juce::String (out.data(), out.size()).getDoubleValue();
}
}
