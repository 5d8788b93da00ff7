// zvk-fwimage: writes firmware image files for trying updates on simulated devices.
#include "FirmwareImageMaker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char* usage =
    "Usage: zvk-fwimage browser FILE SECTION... [--seed N]\n"
    "       zvk-fwimage w9 FILE [--seed N] [--bytes N]\n"
    "\n"
    "  browser     a browser-device image: text header (IDENT/SIZE lines, START), then the sections\n"
    "              SECTION is raw:ID:BYTES (raw bytes, identifier ID, not 0 or 2),\n"
    "              hex:BYTES[:segment] (BYTES of binary as Intel HEX, identifier 2; base records\n"
    "              of type 4, or type 2 with :segment), or skip:BYTES (identifier 0, not written)\n"
    "  w9          a W9 image of 389,120 bytes (or --bytes N)\n"
    "  --seed N    the content (pseudo-random from N; default 1)\n"
    "  --bytes N   the length of a W9 image (default 389,120)\n"
    "  -h, --help  this text\n"
    "\n"
    "Prints what a correct update leaves: for a browser image the staged length and table CRC\n"
    "(as the simulator's \"flashimage DEV\" reports them), for a W9 image its length and CRC-32\n"
    "(as \"firmware DEV image\" reports them).\n";

bool parseSize (const char* text, size_t& value)
{
    char* end = nullptr;
    const auto v = std::strtoull (text, &end, 0);

    if (end == text || *end != 0 || v > (1ull << 32))
        return false;

    value = (size_t) v;
    return true;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "zvk-fwimage: %s\n\n%s", message.c_str(), usage);
    return 2;
}
}

int main (int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp (argv[1], "--help") == 0 || std::strcmp (argv[1], "-h") == 0))
    {
        std::printf ("%s", usage);
        return 0;
    }

    if (argc >= 2 && argv[1][0] == '-')
        return fail ("bad option " + std::string (argv[1]));

    if (argc < 3)
        return fail ("too few arguments");

    const std::string kind = argv[1], path = argv[2];
    uint32_t seed = 1;
    size_t w9Bytes = 389120;
    std::vector<std::string> sectionTexts;

    for (int i = 3; i < argc; ++i)
    {
        const std::string arg = argv[i];
        size_t value = 0;

        if ((arg == "--seed" || arg == "--bytes") && i + 1 < argc && parseSize (argv[i + 1], value))
        {
            (arg == "--seed" ? (void) (seed = (uint32_t) value) : (void) (w9Bytes = value));
            ++i;
        }
        else if (arg.rfind ("--", 0) == 0)
            return fail ("bad option " + arg);
        else
            sectionTexts.push_back (arg);
    }

    if (kind == "w9")
    {
        if (! sectionTexts.empty())
            return fail ("a W9 image has no sections");

        const auto image = fwimage::w9Image (seed, w9Bytes);

        if (! fwimage::writeFile (path, image))
            return fail ("cannot write " + path);

        std::printf ("length=%zu crc=%08X\n", image.size(), (unsigned) fwimage::crc32 (image.data(), image.size()));
        return 0;
    }

    if (kind != "browser")
        return fail ("unknown image kind " + kind);

    if (sectionTexts.empty() || sectionTexts.size() > 15)
        return fail ("a browser image needs 1 to 15 sections");

    std::vector<fwimage::Section> sections;
    uint32_t n = 0;

    for (auto& text : sectionTexts)
    {
        size_t bytes = 0, id = 0;
        const auto first = text.find (':');
        const auto type = text.substr (0, first);
        const auto rest = first == std::string::npos ? std::string() : text.substr (first + 1);

        if (type == "raw")
        {
            const auto colon = rest.find (':');

            if (colon == std::string::npos || ! parseSize (rest.substr (0, colon).c_str(), id) || ! parseSize (rest.substr (colon + 1).c_str(), bytes) || id == 0 || id == 2 || id > 255)
                return fail ("bad section " + text);

            sections.push_back (fwimage::rawSection ((uint8_t) id, fwimage::randomBytes (bytes, seed + n)));
        }
        else if (type == "hex")
        {
            const auto colon = rest.find (':');
            const auto segment = colon != std::string::npos && rest.substr (colon + 1) == "segment";

            if (! parseSize (rest.substr (0, colon).c_str(), bytes) || bytes == 0 || (colon != std::string::npos && ! segment) || (segment && bytes > 0x100000))
                return fail ("bad section " + text);

            sections.push_back (fwimage::hexSection (fwimage::randomBytes (bytes, seed + n),
                                                     segment ? fwimage::HexBases::segment : fwimage::HexBases::linear));
        }
        else if (type == "skip")
        {
            if (! parseSize (rest.c_str(), bytes))
                return fail ("bad section " + text);

            sections.push_back (fwimage::skippedSection (fwimage::randomBytes (bytes, seed + n)));
        }
        else
        {
            return fail ("bad section " + text);
        }

        ++n;
    }

    if (! fwimage::writeFile (path, fwimage::browserImage (sections)))
        return fail ("cannot write " + path);

    const auto staged = fwimage::stagedImage (sections);
    std::printf ("staged length=%zu crc=%02X%02X%02X%02X\n", staged.size(), staged[6], staged[7], staged[8], staged[9]);
    return 0;
}
