// The resource module, loaded as the X11 server loads it (beside libkit):
// Xft.dpi read from a resource database's text, however that text is made.
#include "server/X11ResourceModule.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(X11ResourceTest, ReadsXftDpiFromAnyText)
{
    const kit::x11::ResourceModule* module = kit::x11::LoadResourceModule();
    ASSERT_NE(module, nullptr);
    struct Case
    {
        const char* text;
        const char* dpi; // null: none found
    } cases[] = {
        {"Xft.dpi:\t192\n", "192"},
        {"Xcursor.size: 24\nXft.antialias: 1\nXft.dpi: 144\n", "144"},
        {"*dpi: 120", "120"},          // a wildcard matches as well
        {"Xft.hinting: 1\n", nullptr}, // resources without it
        {"", nullptr},
        // Bytes that are no database: nothing read, nothing broken.
        {"\x01\xff:::\n!\n#include \"/nonexistent\"\n*.:\n", nullptr},
        {"Xft.dpi", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        std::string dpi = "unset";
        const bool found = module->lookup(k.text, "Xft.dpi", &dpi);
        EXPECT_EQ(found, k.dpi != nullptr);
        EXPECT_EQ(dpi, k.dpi ? k.dpi : "unset");
    }
}

} // namespace
