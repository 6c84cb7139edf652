#include "support/TempHome.h"

#include <filesystem>
#include <system_error>

// Linked into the LV2 manifest helper: before its main loads the plug-in, HOME moves to a fresh
// temporary folder, which is removed again when the helper exits.
namespace
{
    struct ManifestHome
    {
        ManifestHome() : folder (testsupport::isolateHome()) {}

        ~ManifestHome()
        {
            std::error_code ignored;
            std::filesystem::remove_all (folder, ignored);
        }

        std::string folder;
    };

    const ManifestHome manifestHome;
}
