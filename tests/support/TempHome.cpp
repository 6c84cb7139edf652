/*
 * Points HOME at a fresh directory once per process; later calls return the same path, so code
 * that looks up HOME must run after the first call.
 */
#include "support/TempHome.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace
{
    std::string home;
}

namespace testsupport
{
    std::string isolateHome()
    {
        if (! home.empty())
            return home;

        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/n75-home-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so it needs a writable, zero-terminated copy.
        std::vector<char> buffer (pattern.begin(), pattern.end());
        buffer.push_back (0);

        if (mkdtemp (buffer.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary HOME");

        home = buffer.data();
        setenv ("HOME", home.c_str(), 1);

        // Left set, these could still lead to the real user's folders despite the new HOME.
        for (const char* var : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_CACHE_HOME" })
            unsetenv (var);

        return home;
    }

    const std::string& temporaryHome() { return home; }
}
