// The category file chimlet.ini: any bytes as the file that the setup screen reads at every
// start. The program either shows a category list within its bounds or tells the user why it
// ends; it never ends without a word.

#include "fuzz/setup_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::writeSetupFiles(fuzzsupport::bytesOf(data, size), fuzzsupport::kShippedCfg);
    fuzzsupport::SetupScreen screen;
    if (!screen.running()) {
        FUZZ_CHECK(!screen.fake.messages.shown.empty());
        return 0;
    }
    const game::SubMain& vars = screen.game->subMain();
    FUZZ_CHECK(vars.CategoryCount >= 1 && vars.CategoryCount <= 50);
    FUZZ_CHECK(screen.intro().Choose_Category->count() == vars.CategoryCount + 1);
    for (int c = 1; c <= vars.CategoryCount; ++c)
        FUZZ_CHECK(vars.CategoryPrefix[c].size() <= 6);
    return 0;
}
