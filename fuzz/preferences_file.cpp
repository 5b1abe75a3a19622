// The preferences file chimlet.cfg: any bytes as the file that the setup screen reads at
// every start and Begin Game writes back. The program either shows the screen or tells the
// user why it ends; what it writes back reads again without a word and shows the same screen
// (a double quote in a name as an apostrophe).

#include "fuzz/setup_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::writeSetupFiles(fuzzsupport::kTwoCategories, fuzzsupport::bytesOf(data, size));
    QString shown;
    {
        fuzzsupport::SetupScreen screen;
        if (!screen.running()) {
            FUZZ_CHECK(!screen.fake.messages.shown.empty());
            return 0;
        }
        // A double quote in a name is written back as an apostrophe.
        shown = screen.state().replace(QLatin1Char('"'), QLatin1Char('\''));
        FUZZ_CHECK(screen.intro().SavePreferences());
    }
    fuzzsupport::SetupScreen again;
    FUZZ_CHECK(again.running());
    FUZZ_CHECK(again.fake.messages.shown.empty());
    if (again.state() != shown) {
        std::fprintf(stderr, "shown first:  %s\nshown again:  %s\n", shown.toUtf8().toPercentEncoding(" |:").constData(),
                     again.state().toUtf8().toPercentEncoding(" |:").constData());
        FUZZ_CHECK(again.state() == shown);
    }
    return 0;
}
