#include "ready_folder.h"
#include "sound_measure.h"

#include "installer/soundset_files.h"
#include "platform/sound_channel.h"
#include "tests/support/fixtures.h"
#include "tools/soundgen/demo_score.h"
#include "tools/soundgen/demo_words.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <string>

using gamefolder::MonoSound;

namespace {

// A card's sound is cut when the next card is turned, so a quick player hears only its
// opening: every two sounds of a category must differ clearly within this time.
constexpr double kOpeningSeconds = 0.25;
// Below this two openings sound alike. Openings that differ only after it (a second hit of
// the same drum, the second note of the same instrument) measure close to 0, two washes of
// noise that differ only in a thump below 150 Hz about 0.33; a change of pitch by a third,
// of timbre or of rhythm measures 0.45 and more.
constexpr double kLeastUnlikeness = 0.35;
// How far apart the closest two openings of each synthesized set lie.
constexpr double kInstrumentsClosest = 0.49;
constexpr double kChordsClosest = 0.59;
constexpr double kDrumsClosest = 0.55;
// The loudest and the quietest sound of a category, in momentary loudness.
constexpr double kMostLoudnessSpreadDb = 6.0;

constexpr int kRate = 22050;

// What an audio engineer asks of the pitched demo sounds and of the interface sounds.
constexpr double kMostCentsOutOfTune = 5.0;     // from equal temperament, A = 440 Hz
constexpr double kFluteVibratoCents = 10.0;     // the flute's vibrato swings this far either side
constexpr double kStringsChorusCents = 7.0;     // the strings' two outer voices lie this far off
constexpr double kMostOffset = 0.002;           // of full scale
constexpr double kMostUnharmonicDb = -60.0;     // of the whole energy, folded back from above half the rate
constexpr double kMostOpeningDropDb = 6.0;      // the first 250 ms against the loudest 400 ms
constexpr double kSmallSpeakerHz = 200.0;       // below this a laptop's speakers give little
constexpr double kMostSmallSpeakerLossLu = 10.0;
constexpr double kLongInterfaceSeconds = 0.5;   // an interface sound as long as a card's
constexpr double kMostInterfaceAboveCardsLu = 2.0;

MonoSound monoOf(const platform::DecodedSound& decoded)
{
    MonoSound sound{decoded.sampleRate, {}};
    for (std::int64_t i = 0; i < decoded.frames(); ++i) {
        double sum = 0;
        for (int c = 0; c < decoded.channels; ++c)
            sum += decoded.samples[std::size_t(i * decoded.channels + c)];
        sound.samples.push_back(sum / decoded.channels / 32768.0);
    }
    return sound;
}

// --- the measures themselves, on sounds whose answer is known ------------------------------

MonoSound tone(double hz, double seconds, double amplitude = 0.3)
{
    MonoSound sound{kRate, std::vector<double>(std::size_t(seconds * kRate))};
    for (std::size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / kRate);
    return sound;
}

// A short decaying knock at each of the given times.
MonoSound knocks(std::initializer_list<double> at, double hz = 900)
{
    MonoSound sound{kRate, std::vector<double>(std::size_t(0.6 * kRate), 0.0)};
    for (double start : at)
        for (std::size_t i = 0; i < std::size_t(0.1 * kRate); ++i) {
            const double t = double(i) / kRate;
            sound.samples[std::size_t(start * kRate) + i] +=
                0.5 * std::exp(-t / 0.015) * std::sin(2.0 * std::numbers::pi * hz * t);
        }
    return sound;
}

MonoSound noise(double seconds)
{
    MonoSound sound{kRate, std::vector<double>(std::size_t(seconds * kRate))};
    unsigned state = 1;
    for (double& s : sound.samples) {
        state = state * 1664525u + 1013904223u;
        s = 0.3 * (double((state >> 8) & 0xFFFF) / 32768.0 - 1.0);
    }
    return sound;
}

MonoSound joined(MonoSound first, const MonoSound& then)
{
    first.samples.insert(first.samples.end(), then.samples.begin(), then.samples.end());
    return first;
}

MonoSound scaled(MonoSound sound, double gain)
{
    for (double& s : sound.samples)
        s *= gain;
    return sound;
}

double unlikenessOf(const MonoSound& a, const MonoSound& b)
{
    return gamefolder::unlikeness(gamefolder::openingPicture(a, kOpeningSeconds),
                                  gamefolder::openingPicture(b, kOpeningSeconds));
}

struct LikenessCase {
    const char* what;
    MonoSound a;
    MonoSound b;
    bool alike;
};

TEST(OpeningUnlikeness, SeparatesWhatTheEarSeparatesWithinTheOpening)
{
    const MonoSound a4 = tone(440, 0.8);
    const LikenessCase cases[] = {
        {"the same tone", a4, tone(440, 0.8), true},
        {"the same tone 15 dB quieter", a4, tone(440, 0.8, 0.3 / 5.6), true},
        {"the same opening, a second note after it", joined(tone(440, 0.28), tone(660, 0.5)), a4, true},
        {"the same knock, a second knock after the opening", knocks({0}), knocks({0, 0.27}), true},
        {"a minor third higher", a4, tone(523.25, 0.8), false},
        {"an octave higher", a4, tone(880, 0.8), false},
        {"a tone and a wash of noise", a4, noise(0.8), false},
        {"one knock and two knocks 120 ms apart", knocks({0}), knocks({0, 0.12}), false},
        {"a knock and a lower knock", knocks({0}), knocks({0}, 500), false},
    };
    for (const LikenessCase& c : cases) {
        const double measured = unlikenessOf(c.a, c.b);
        EXPECT_EQ(measured < kLeastUnlikeness, c.alike) << c.what << ": " << measured;
        // Alike pairs measure far below the line, not just under it.
        if (c.alike) {
            EXPECT_LT(measured, kLeastUnlikeness / 3) << c.what;
        }
        EXPECT_DOUBLE_EQ(measured, unlikenessOf(c.b, c.a)) << c.what;
    }
}

TEST(MomentaryLoudness, ReadsAReferenceToneAndJudgesAClickByWhatTheEarGathers)
{
    // A 1 kHz sine whose mean square is -23 dB of full scale reads -23 LUFS (within the
    // weighting's small departure at this rate from its 48 kHz original).
    EXPECT_NEAR(gamefolder::loudestMomentaryLoudness(tone(1000, 2.0, std::sqrt(2.0) * std::pow(10.0, -23.0 / 20.0))),
                -23.0, 0.5);
    // A 50 ms burst of the same tone counts as an eighth of the window.
    EXPECT_NEAR(gamefolder::loudestMomentaryLoudness(tone(1000, 0.05, std::sqrt(2.0) * std::pow(10.0, -23.0 / 20.0))),
                -23.0 - 10.0 * std::log10(8.0), 0.6);
    // The weighting hears the deep bass less and the highs more.
    EXPECT_LT(gamefolder::loudestMomentaryLoudness(tone(40, 2.0)), gamefolder::loudestMomentaryLoudness(tone(1000, 2.0)) - 2.0);
    EXPECT_GT(gamefolder::loudestMomentaryLoudness(tone(4000, 2.0)), gamefolder::loudestMomentaryLoudness(tone(1000, 2.0)) + 3.0);
}

// A tone of the given partials (frequency, amplitude) that dies away with `halfLife` (0 for
// a steady one).
MonoSound partials(std::initializer_list<std::pair<double, double>> parts, double seconds, double halfLife = 0)
{
    MonoSound sound{kRate, std::vector<double>(std::size_t(seconds * kRate), 0.0)};
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double envelope = halfLife > 0 ? std::exp2(-t / halfLife) : 1.0;
        for (const auto& [hz, amplitude] : parts)
            sound.samples[i] += envelope * amplitude * std::sin(2.0 * std::numbers::pi * hz * t + 0.3);
    }
    return sound;
}

// A square wave at `hz` made of its odd harmonics: all of them below `upTo` Hz, folded back
// from above half the rate as a naive oscillator does.
MonoSound square(double hz, double seconds, double upTo)
{
    MonoSound sound{kRate, std::vector<double>(std::size_t(seconds * kRate), 0.0)};
    for (int k = 1; k * hz < upTo; k += 2)
        for (std::size_t i = 0; i < sound.samples.size(); ++i)
            sound.samples[i] += 0.3 * 4.0 / (std::numbers::pi * k) * std::sin(2.0 * std::numbers::pi * k * hz * double(i) / kRate);
    return sound;
}

TEST(PeakFrequency, ReadsAPitchToAFractionOfACentFromShortAndDecayingNotes)
{
    struct Case {
        const char* what;
        MonoSound sound;
        double from, to, hz;
    };
    const double sharp = 261.63 * std::exp2(3.0 / 1200.0);
    const Case cases[] = {
        {"a steady tone over 200 ms", partials({{sharp, 0.3}}, 0.5), 0.1, 0.3, sharp},
        {"a tone over 30 ms", partials({{sharp, 0.3}}, 0.5), 0.1, 0.13, sharp},
        {"a tone with its harmonics, dying away", partials({{sharp, 0.3}, {2 * sharp, 0.2}, {3 * sharp, 0.1}}, 0.5, 0.05),
         0.02, 0.3, sharp},
        {"a chord tone a semitone under another", partials({{sharp, 0.2}, {sharp * std::exp2(1.0 / 12.0), 0.3}}, 0.5), 0.02,
         0.3, sharp},
    };
    for (const Case& c : cases) {
        const double read = gamefolder::peakFrequency(c.sound, c.from, c.to, 261.63, 60);
        EXPECT_NEAR(gamefolder::centsBetween(read, c.hz), 0.0, 0.3) << c.what;
    }
    // Three voices 7 cents apart, which beat: their centre, wherever the stretch falls.
    const double cents7 = std::exp2(7.0 / 1200.0);
    const MonoSound chorus = partials({{sharp / cents7, 0.2}, {sharp, 0.2}, {sharp * cents7, 0.2}}, 1.0);
    for (double from : {0.1, 0.3, 0.55})
        EXPECT_NEAR(gamefolder::centsBetween(gamefolder::centreFrequency(chorus, from, from + 0.2, 261.63, 15), sharp), 0.0, 1.0)
            << "a chorus read from " << from << " s";
    // Nothing inside the range: no pitch rather than the edge of the range.
    EXPECT_EQ(gamefolder::peakFrequency(partials({{440, 0.3}}, 0.5), 0.1, 0.3, 261.63, 60), 0.0);
}

TEST(UnharmonicShare, TellsAFoldedBackOscillatorFromABandLimitedOne)
{
    const double c6 = 1046.5;
    EXPECT_LT(gamefolder::unharmonicShareDb(square(c6, 0.5, kRate / 2.0), 0.05, 0.45, {c6}, 25), -80.0);
    // The same square with its harmonics up to eight times the rate, folded back as a naive
    // oscillator makes them.
    EXPECT_GT(gamefolder::unharmonicShareDb(square(c6, 0.5, 8.0 * kRate), 0.05, 0.45, {c6}, 25), -35.0);
    // Dying away or not, a tone of whole harmonics stays clean.
    EXPECT_LT(gamefolder::unharmonicShareDb(partials({{220, 0.3}, {440, 0.2}, {660, 0.1}}, 0.5, 0.15), 0.01, 0.45, {220}, 25),
              -75.0);
}

TEST(CutsWhileRinging, FindsANoteCutOffButNotAFadeOrAnAttack)
{
    // A tone cut at its crest 300 ms in, with another note going on under it.
    MonoSound cut = partials({{440, 0.2}}, 0.6);
    for (std::size_t i = std::size_t(0.3 * kRate + 11); i < cut.samples.size(); ++i)
        cut.samples[i] = 0.0;
    MonoSound cutOverAnother = cut;
    const MonoSound under = partials({{660, 0.3}}, 0.6);
    for (std::size_t i = 0; i < cut.samples.size(); ++i)
        cutOverAnother.samples[i] += under.samples[i];
    MonoSound faded = partials({{440, 0.2}}, 0.6);
    const std::size_t fadeFrom = std::size_t(0.3 * kRate), fade = std::size_t(0.005 * kRate);
    for (std::size_t i = fadeFrom; i < faded.samples.size(); ++i)
        faded.samples[i] *= i < fadeFrom + fade ? 1.0 - double(i - fadeFrom) / double(fade) : 0.0;

    for (const MonoSound* sound : {&cut, &cutOverAnother}) {
        const std::vector<double> cuts = gamefolder::cutsWhileRinging(*sound);
        ASSERT_EQ(cuts.size(), 1u);
        EXPECT_NEAR(cuts[0], 0.3, 0.002);
    }
    EXPECT_TRUE(gamefolder::cutsWhileRinging(faded).empty()) << "a 5 ms fade is no cut";
    EXPECT_TRUE(gamefolder::cutsWhileRinging(knocks({0, 0.12})).empty()) << "knocks start at once but are not cut";
    EXPECT_TRUE(gamefolder::cutsWhileRinging(noise(0.5)).empty());
}

TEST(HighPassAndOpening, HearWhatASmallSpeakerAndAQuickPlayerHear)
{
    const MonoSound low = tone(60, 1.0), middle = tone(1000, 1.0);
    const auto loss = [](const MonoSound& s) {
        return gamefolder::loudestMomentaryLoudness(s) - gamefolder::loudestMomentaryLoudness(gamefolder::highPassed(s, kSmallSpeakerHz));
    };
    EXPECT_GT(loss(low), 30.0);
    EXPECT_NEAR(loss(middle), 0.0, 0.2);
    // A sound that comes in only after 200 ms has a quiet opening; one that is there at once not.
    EXPECT_NEAR(gamefolder::openingLoudness(middle, 0.25), gamefolder::loudestMomentaryLoudness(middle), 0.2);
    EXPECT_LT(gamefolder::openingLoudness(joined(scaled(tone(1000, 0.2), 0), middle), 0.25),
              gamefolder::loudestMomentaryLoudness(middle) - 6.0);
    // A tone at a quarter of the rate sampled 45 degrees off its crests: every sample lies 3 dB
    // under the crest that the converter rebuilds between them.
    // (It swells in and dies away over 10 ms, as an abrupt start would overshoot.)
    MonoSound offCrest{kRate, std::vector<double>(std::size_t(kRate / 2))};
    const double edge = 0.01 * kRate;
    for (std::size_t i = 0; i < offCrest.samples.size(); ++i) {
        const double fromEnd = double(std::min(i, offCrest.samples.size() - 1 - i));
        const double swell = fromEnd < edge ? 0.5 - 0.5 * std::cos(std::numbers::pi * fromEnd / edge) : 1.0;
        offCrest.samples[i] = 0.5 * swell * std::sin(std::numbers::pi / 2 * double(i) + std::numbers::pi / 4);
    }
    EXPECT_NEAR(gamefolder::truePeak(offCrest), 0.5, 0.005);
    EXPECT_NEAR(gamefolder::truePeak(tone(1000, 0.5)), 0.3, 0.003);
    MonoSound offset = tone(1000, 1.0);
    for (double& sample : offset.samples)
        sample -= 0.01;
    EXPECT_NEAR(gamefolder::dcOffset(offset), -0.01, 1e-4);
}

// --- the demo soundsets as the build made them -----------------------------------------------

struct CategorySound {
    QString name;
    int channels;
    MonoSound sound;
};

// The demo soundsets as the sound generator made them: each soundset file of the install-CD
// folder (the game folder's category file may have been changed by an install since) with
// every sound that the game's own listing finds for its prefix, decoded.
std::vector<std::pair<installer::Soundset, std::vector<CategorySound>>> demoSoundsets()
{
    std::vector<std::pair<installer::Soundset, std::vector<CategorySound>>> out;
    const QString folder = gamefolder::installCdSoundsetFolder();
    for (const QString& file : gamefolder::entriesMatching(folder, QStringLiteral("*.kxq"))) {
        const auto read = installer::readSoundsetFile(folder + QLatin1Char('/') + file);
        if (read.outcome != installer::SoundsetFile::Outcome::Soundset)
            continue;
        std::vector<CategorySound> sounds;
        for (const QString& name : gamefolder::soundFilesOf(folder, read.soundset.prefix)) {
            const auto decoded = platform::decodeWav(folder + QLatin1Char('/') + name);
            if (!decoded)
                continue;
            sounds.push_back({name, decoded->channels, monoOf(*decoded)});
        }
        out.emplace_back(read.soundset, std::move(sounds));
    }
    return out;
}

TEST(DemoSoundsets, AreMonoAt22050HzWith24SoundsEach)
{
    const auto categories = demoSoundsets();
    ASSERT_EQ(categories.size(), 4u) << "the build has not assembled " BELLTROVE_CD_DIR;
    for (const auto& [category, sounds] : categories) {
        EXPECT_EQ(sounds.size(), 24u) << category.name.toStdString();
        for (const CategorySound& s : sounds) {
            EXPECT_EQ(s.sound.rate, kRate) << s.name.toStdString();
            EXPECT_EQ(s.channels, 1) << s.name.toStdString();
        }
    }
}

TEST(DemoSoundsets, EveryTwoSoundsOfACategoryDifferWithinTheirOpening)
{
    const auto categories = demoSoundsets();
    ASSERT_FALSE(categories.empty()) << "the build has not assembled " BELLTROVE_CD_DIR;
    for (const auto& [category, sounds] : categories) {
        std::vector<gamefolder::OpeningPicture> pictures;
        for (const CategorySound& s : sounds)
            pictures.push_back(gamefolder::openingPicture(s.sound, kOpeningSeconds));
        double closest = 1.0;
        std::string closestPair;
        for (std::size_t i = 0; i < sounds.size(); ++i)
            for (std::size_t j = i + 1; j < sounds.size(); ++j) {
                const double measured = gamefolder::unlikeness(pictures[i], pictures[j]);
                const std::string pair = sounds[i].name.toStdString() + " and " + sounds[j].name.toStdString();
                EXPECT_GE(measured, kLeastUnlikeness) << pair << " sound alike in their first 250 ms";
                if (measured < closest) {
                    closest = measured;
                    closestPair = pair;
                }
            }
        std::printf("%s: the closest openings are %s (%.2f)\n", category.name.toStdString().c_str(),
                    closestPair.c_str(), closest);
        // The synthesized sets were laid out so that their closest two openings lie this far
        // apart at least; a change to them may move pairs apart, not closer.
        const std::map<QString, double> laidOut = {{QStringLiteral("Instruments"), kInstrumentsClosest},
                                                   {QStringLiteral("Chords"), kChordsClosest},
                                                   {QStringLiteral("Drums and Percussion"), kDrumsClosest}};
        if (const auto floor = laidOut.find(category.name); floor != laidOut.end()) {
            EXPECT_GE(closest, floor->second) << category.name.toStdString() << ": " << closestPair << " moved closer";
        }
    }
}

TEST(DemoSoundsets, NoSoundOfACategoryIsMuchLouderThanAnother)
{
    const auto categories = demoSoundsets();
    ASSERT_FALSE(categories.empty()) << "the build has not assembled " BELLTROVE_CD_DIR;
    for (const auto& [category, sounds] : categories) {
        ASSERT_FALSE(sounds.empty()) << category.name.toStdString();
        std::string quietest, loudest;
        double low = 1e9, high = -1e9;
        for (const CategorySound& s : sounds) {
            const double loudness = gamefolder::loudestMomentaryLoudness(s.sound);
            if (loudness < low) {
                low = loudness;
                quietest = s.name.toStdString();
            }
            if (loudness > high) {
                high = loudness;
                loudest = s.name.toStdString();
            }
        }
        std::printf("%s: from %s at %.1f LUFS to %s at %.1f LUFS\n", category.name.toStdString().c_str(),
                    quietest.c_str(), low, loudest.c_str(), high);
        EXPECT_LE(high - low, kMostLoudnessSpreadDb)
            << category.name.toStdString() << ": " << quietest << " at " << low << " LUFS, " << loudest << " at "
            << high << " LUFS";
    }
}

// How far apart the closest two openings of a set lie, and the median pair, and which pair is closest.
struct Spacing {
    double closest = 1.0;
    double median = 0.0;
    std::string closestPair;
};

Spacing spacingOf(const std::vector<CategorySound>& sounds, double highPassHz = 0)
{
    std::vector<gamefolder::OpeningPicture> pictures;
    for (const CategorySound& s : sounds)
        pictures.push_back(gamefolder::openingPicture(highPassHz > 0 ? gamefolder::highPassed(s.sound, highPassHz) : s.sound,
                                                      kOpeningSeconds));
    Spacing spacing;
    std::vector<double> pairs;
    for (std::size_t i = 0; i < sounds.size(); ++i)
        for (std::size_t j = i + 1; j < sounds.size(); ++j) {
            const double measured = gamefolder::unlikeness(pictures[i], pictures[j]);
            pairs.push_back(measured);
            if (measured < spacing.closest) {
                spacing.closest = measured;
                spacing.closestPair = sounds[i].name.toStdString() + " and " + sounds[j].name.toStdString();
            }
        }
    std::sort(pairs.begin(), pairs.end());
    spacing.median = pairs.empty() ? 0.0 : pairs[pairs.size() / 2];
    return spacing;
}

// A set whose closest two sounds lie much nearer each other than its typical two is a set with
// one pair a player keeps confusing (a kick and a tom moved a few semitones apart), however far
// apart the rest lie. Each synthesized set keeps its closest pair at least this share of its
// median pair apart, on good speakers and on a laptop's, which give nothing of a drum's body.
constexpr double kLeastClosestShareOfMedian = 0.56;

TEST(DemoSoundsets, NoTwoSoundsOfASynthesizedSetStandCloseAgainstTheRestOnLargeOrSmallSpeakers)
{
    const auto categories = demoSoundsets();
    ASSERT_FALSE(categories.empty()) << "the build has not assembled " BELLTROVE_CD_DIR;
    int judged = 0;
    for (const auto& [category, sounds] : categories) {
        if (category.name == QLatin1String("Spoken Words"))
            continue; // spoken by a speech synthesizer, not laid out
        for (double highPass : {0.0, kSmallSpeakerHz}) {
            const Spacing spacing = spacingOf(sounds, highPass);
            const std::string where = category.name.toStdString() + (highPass > 0 ? " on a small speaker" : "");
            EXPECT_GE(spacing.closest, kLeastClosestShareOfMedian * spacing.median)
                << where << ": " << spacing.closestPair << " lie " << spacing.closest << " apart, the median pair "
                << spacing.median;
            std::printf("%s: the closest pair %s at %.2f, %.2f of the median pair (%.2f)\n", where.c_str(),
                        spacing.closestPair.c_str(), spacing.closest, spacing.closest / spacing.median, spacing.median);
        }
        ++judged;
    }
    EXPECT_EQ(judged, 3);
}

// The sets were brought to one level, so that no card stands out as quieter or louder than
// the others: its loudest 400 ms lie within this of its set's median.
constexpr double kMostFromCategoryMedianLu = 2.0;

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

TEST(DemoSoundsets, EverySoundIsAsLoudAsTheRestOfItsCategory)
{
    const auto categories = demoSoundsets();
    ASSERT_FALSE(categories.empty()) << "the build has not assembled " BELLTROVE_CD_DIR;
    for (const auto& [category, sounds] : categories) {
        std::vector<double> loudness;
        for (const CategorySound& s : sounds)
            loudness.push_back(gamefolder::loudestMomentaryLoudness(s.sound));
        const double median = medianOf(loudness);
        double furthest = 0;
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            EXPECT_NEAR(loudness[i], median, kMostFromCategoryMedianLu)
                << sounds[i].name.toStdString() << " against " << category.name.toStdString() << "' median";
            furthest = std::max(furthest, std::abs(loudness[i] - median));
        }
        std::printf("%s: median %.1f LUFS, the furthest %.1f LU from it\n", category.name.toStdString().c_str(), median,
                    furthest);
    }
}

// Below this a card is silence, and a player who turns it waits for a sound that has not come.
constexpr double kSilentBelow = 0.01; // -40 dBFS
constexpr double kMostSilenceAtTheStart = 0.020;

TEST(DemoSoundsets, EverySoundBeginsAtOnce)
{
    const auto categories = demoSoundsets();
    ASSERT_FALSE(categories.empty()) << "the build has not assembled " BELLTROVE_CD_DIR;
    for (const auto& [category, sounds] : categories) {
        double latest = 0;
        std::string latestName;
        for (const CategorySound& s : sounds) {
            const auto& x = s.sound.samples;
            const auto first = std::find_if(x.begin(), x.end(), [](double v) { return std::abs(v) >= kSilentBelow; });
            const double silent = double(first - x.begin()) / s.sound.rate;
            EXPECT_LE(silent, kMostSilenceAtTheStart) << s.name.toStdString() << " is silent for its first " << silent << " s";
            if (silent > latest) {
                latest = silent;
                latestName = s.name.toStdString();
            }
        }
        std::printf("%s: the latest to begin is %s, after %.1f ms\n", category.name.toStdString().c_str(),
                    latestName.c_str(), 1000 * latest);
    }
}

// --- the pitched demo sounds against the notes they are made of -------------------------------

double equalTempered(int midi)
{
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

// The score of a file of the Instruments or Chords soundset, from the generator's own table.
std::optional<demo::Score> scoreOf(const QString& name)
{
    static const std::vector<demo::Score> instruments = demo::instrumentScores(), chords = demo::chordScores();
    const int number = name.mid(name.size() - 6, 2).toInt();
    if (name.startsWith(QLatin1String("INSTR")) && number >= 1 && number <= int(instruments.size()))
        return instruments[std::size_t(number - 1)];
    if (name.startsWith(QLatin1String("CHORD")) && number >= 1 && number <= int(chords.size()))
        return chords[std::size_t(number - 1)];
    return std::nullopt;
}

struct ScoredSound {
    std::string name;
    MonoSound sound;
    demo::Score score;
};

std::vector<ScoredSound> scoredSounds()
{
    std::vector<ScoredSound> out;
    for (const auto& [category, sounds] : demoSoundsets())
        for (const CategorySound& s : sounds)
            if (const auto score = scoreOf(s.name))
                out.push_back({s.name.toStdString(), s.sound, *score});
    return out;
}

// Where a note's pitch is read: past its attack and before its fade, at most 200 ms of it
// (short enough that the strings' three voices read as one pitch, long enough to hold a
// whole swing of the flute's vibrato).
std::pair<double, double> steadyPart(const demo::ScoreNote& note)
{
    const double from = note.at + 0.02;
    return {from, std::min(note.at + note.seconds - 0.02, from + 0.2)};
}

// Every note of every instrument and chord file sounds at its equal-tempered pitch, so the
// notes of a chord agree with each other and a tune with itself.
TEST(PitchedDemoSounds, EveryNoteIsInTuneWithEqualTemperament)
{
    const auto sounds = scoredSounds();
    ASSERT_EQ(sounds.size(), 48u) << "the build has not assembled " BELLTROVE_CD_DIR;
    double worst = 0;
    std::string worstNote;
    int measured = 0, tooClose = 0;
    for (const ScoredSound& s : sounds)
        for (const demo::ScoreNote& note : s.score.notes) {
            const auto [from, to] = steadyPart(note);
            // Too short to read (under 30 ms, or under four periods, which would not part the
            // note from its own second harmonic); the same instrument's longer notes are read.
            if (to - from < std::max(0.03, 4.0 / equalTempered(note.midi)))
                continue;
            // A stretch of T seconds parts two tones only 4 / T Hz apart; a chord tone closer to
            // another is read where it sounds longer (a stab's tones again in the chord's body).
            const bool crowded = std::any_of(s.score.notes.begin(), s.score.notes.end(), [&](const demo::ScoreNote& other) {
                return other.midi != note.midi && other.at < to && other.at + other.seconds > from &&
                       std::abs(equalTempered(other.midi) - equalTempered(note.midi)) < 4.0 / (to - from);
            });
            if (crowded) {
                ++tooClose;
                continue;
            }
            // The strings' three voices beat, so that a stretch longer than their first beat may
            // show them as one peak or as several: their pitch is the centre they lie around.
            const double bandHz = 2.5 / (to - from) + equalTempered(note.midi) * 0.006;
            const double hz = s.score.timbre == synth::Timbre::Strings && to - from > 0.1
                                  ? gamefolder::centreFrequency(s.sound, from, to, equalTempered(note.midi), bandHz)
                                  : gamefolder::peakFrequency(s.sound, from, to, equalTempered(note.midi), 60);
            const std::string what = s.name + " note " + std::to_string(note.midi) + " at " + std::to_string(note.at) + " s";
            ASSERT_GT(hz, 0.0) << what << ": no peak near its pitch";
            const double cents = gamefolder::centsBetween(hz, equalTempered(note.midi));
            EXPECT_LE(std::abs(cents), kMostCentsOutOfTune) << what << " is " << cents << " cents off";
            ++measured;
            if (std::abs(cents) > std::abs(worst)) {
                worst = cents;
                worstNote = what;
            }
        }
    std::printf("%d notes read (%d too close to another to read); the furthest off is %s at %+.1f cents\n", measured,
                tooClose, worstNote.c_str(), worst);
    EXPECT_GT(measured, 150);
}

// The flute's vibrato swings its pitch by about ten cents either way, never more.
TEST(PitchedDemoSounds, FluteVibratoStaysWithinItsDepth)
{
    int tracked = 0;
    for (const ScoredSound& s : scoredSounds()) {
        if (s.score.timbre != synth::Timbre::Flute || s.name.rfind("INSTR", 0) != 0)
            continue; // a chord's other notes stand too close to follow one pitch over 60 ms
        for (const demo::ScoreNote& note : s.score.notes) {
            if (note.seconds < 0.4)
                continue;
            double widest = 0;
            for (double at = note.at + 0.02; at + 0.06 < note.at + note.seconds - 0.02; at += 0.02) {
                const double hz = gamefolder::peakFrequency(s.sound, at, at + 0.06, equalTempered(note.midi), 300);
                ASSERT_GT(hz, 0.0) << s.name << " at " << at << " s";
                widest = std::max(widest, std::abs(gamefolder::centsBetween(hz, equalTempered(note.midi))));
            }
            // Two cents for what a 60 ms window reads of a pitch that moves.
            EXPECT_LE(widest, kFluteVibratoCents + 2.0) << s.name << " note " << note.midi;
            std::printf("%s note %d: the pitch swings up to %.1f cents\n", s.name.c_str(), note.midi, widest);
            ++tracked;
        }
    }
    EXPECT_GE(tracked, 3);
}

// The strings are three voices, one on the note and two about seven cents either side of it:
// on a harmonic high enough to part them, each shows as a peak of its own.
TEST(PitchedDemoSounds, StringsKeepTheirChorus)
{
    int checked = 0;
    for (const ScoredSound& s : scoredSounds()) {
        if (s.score.timbre != synth::Timbre::Strings || s.name.rfind("INSTR", 0) != 0)
            continue; // a chord's other notes have harmonics in between
        for (const demo::ScoreNote& note : s.score.notes) {
            if (note.seconds < 0.45)
                continue;
            const double from = note.at + 0.05, to = note.at + note.seconds - 0.05;
            // The harmonic on which the voices lie at least five bins of the stretch apart.
            const double spacing = equalTempered(note.midi) * (std::exp2(kStringsChorusCents / 1200.0) - 1.0);
            const int k = int(std::ceil(5.0 / (to - from) / spacing));
            const double centre = k * equalTempered(note.midi);
            const double centreLevel = gamefolder::levelAt(s.sound, from, to, centre);
            for (double side : {-1.0, 1.0}) {
                const std::string what = s.name + " note " + std::to_string(note.midi) + (side > 0 ? " upper" : " lower") + " voice";
                const double expected = centre * std::exp2(side * kStringsChorusCents / 1200.0);
                const double hz = gamefolder::peakFrequency(s.sound, from, to, expected, 3.0);
                ASSERT_GT(hz, 0.0) << what << ": no voice there (harmonic " << k << ")";
                EXPECT_NEAR(side * gamefolder::centsBetween(hz, centre), kStringsChorusCents, 1.5) << what;
                EXPECT_GT(gamefolder::levelAt(s.sound, from, to, hz), centreLevel - 12.0) << what << " is missing";
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 3);
}

// The longest stretch of a score in which no note starts or ends.
std::pair<double, double> longestSteadyStretch(const demo::Score& score)
{
    std::vector<double> edges;
    for (const demo::ScoreNote& note : score.notes) {
        edges.push_back(note.at);
        edges.push_back(note.at + note.seconds);
    }
    std::sort(edges.begin(), edges.end());
    std::pair<double, double> longest{0, 0};
    for (std::size_t i = 0; i + 1 < edges.size(); ++i)
        if (edges[i + 1] - edges[i] > longest.second - longest.first)
            longest = {edges[i], edges[i + 1]};
    return longest;
}

// Oscillators whose harmonics run on above half the rate fold them back onto frequencies that
// are no harmonic of the note: a harsh, out-of-tune haze. Every sound made of whole harmonics
// (the breathy flute and the inharmonic bells and bars apart) is measured in its longest
// steady stretch; the cowbell on its two square tones.
TEST(PitchedDemoSounds, NothingFoldsBackFromAboveHalfTheRate)
{
    using synth::Timbre;
    const Timbre harmonic[] = {Timbre::Pluck, Timbre::Organ, Timbre::Brass, Timbre::Chip, Timbre::Strings};
    struct Measured {
        std::string name;
        MonoSound sound;
        double from, to;
        std::vector<double> fundamentals;
    };
    std::vector<Measured> measured;
    for (const ScoredSound& s : scoredSounds()) {
        if (std::find(std::begin(harmonic), std::end(harmonic), s.score.timbre) == std::end(harmonic))
            continue;
        const auto [start, end] = longestSteadyStretch(s.score);
        std::vector<double> fundamentals;
        for (const demo::ScoreNote& note : s.score.notes)
            if (note.at < end && note.at + note.seconds > start)
                fundamentals.push_back(equalTempered(note.midi));
        // Measured where the notes hold still: the swell and the release of a note (the
        // strings' take 120 and 150 ms) spread its harmonics by a few hertz, and the fades
        // at its end more. At most 200 ms, so that a quickly dying note is measured while it
        // stands well above the floor of the file's 16 bits.
        const double swell = s.score.timbre == Timbre::Strings ? 0.13 : 0.03;
        const double release = s.score.timbre == Timbre::Strings ? 0.17 : 0.06;
        const double from = start + swell;
        measured.push_back({s.name, s.sound, from, std::min(end - release, from + 0.2), fundamentals});
    }
    for (const auto& [category, sounds] : demoSoundsets())
        for (const CategorySound& s : sounds)
            if (s.name == QLatin1String("DRUM04.wav"))
                measured.push_back({"DRUM04.wav", s.sound, 0.01, 0.21, {synth::kCowbellHz[0], synth::kCowbellHz[1]}});
    ASSERT_GE(measured.size(), 20u) << "the build has not assembled " BELLTROVE_CD_DIR;
    double worst = -1000;
    std::string worstName;
    for (const Measured& m : measured) {
        // 25 cents either side of a harmonic hold the strings' chorus and a note's own spread.
        const double share = gamefolder::unharmonicShareDb(m.sound, m.from, m.to, m.fundamentals, 25);
        EXPECT_LT(share, kMostUnharmonicDb) << m.name << ": " << share << " dB of its energy lies off its harmonics";
        if (share > worst) {
            worst = share;
            worstName = m.name;
        }
    }
    std::printf("%zu sounds measured; the most off the harmonics is %s at %.1f dB\n", measured.size(), worstName.c_str(), worst);
}

// --- every demo sound -----------------------------------------------------------------------

TEST(DemoSoundsets, EverySoundIsHeardFromItsFirstNote)
{
    const auto categories = demoSoundsets();
    ASSERT_FALSE(categories.empty()) << "the build has not assembled " BELLTROVE_CD_DIR;
    for (const auto& [category, sounds] : categories) {
        double worst = 1000;
        std::string worstName;
        for (const CategorySound& s : sounds) {
            const double drop = gamefolder::loudestMomentaryLoudness(s.sound) - gamefolder::openingLoudness(s.sound, kOpeningSeconds);
            EXPECT_LE(drop, kMostOpeningDropDb) << s.name.toStdString() << ": its first 250 ms are " << drop
                                                << " dB under its loudest 400 ms";
            if (-drop < worst) {
                worst = -drop;
                worstName = s.name.toStdString();
            }
        }
        std::printf("%s: the quietest opening is %s, %.1f dB against its loudest part\n", category.name.toStdString().c_str(),
                    worstName.c_str(), worst);
    }
}

TEST(DemoSoundsets, EverySoundIsHeardOnSmallSpeakers)
{
    const auto categories = demoSoundsets();
    ASSERT_FALSE(categories.empty()) << "the build has not assembled " BELLTROVE_CD_DIR;
    for (const auto& [category, sounds] : categories)
        for (const CategorySound& s : sounds) {
            const double loss = gamefolder::loudestMomentaryLoudness(s.sound) -
                                gamefolder::loudestMomentaryLoudness(gamefolder::highPassed(s.sound, kSmallSpeakerHz));
            EXPECT_LE(loss, kMostSmallSpeakerLossLu) << s.name.toStdString() << " loses " << loss << " LU above 200 Hz";
        }
}

// --- the spoken words ---------------------------------------------------------------------------

// Where Debian's pocketsphinx-en-us puts its acoustic model and pronouncing dictionary.
constexpr const char* kRecogniserModel = "/usr/share/pocketsphinx/model/en-us";

// Every word file is heard as its own word by a speech recogniser that knows only the set's
// 24 words: a voice that blurs "pepper" into "apple" leaves a player unsure which card they
// turned. The recogniser hears 16 kHz, so sox resamples each file for it.
TEST(SpokenWords, EveryWordIsRecognisedAsItself)
{
    const QString recogniser = QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous"));
    const QString model = QString::fromLatin1(kRecogniserModel);
    if (recogniser.isEmpty() || !QFile::exists(model + QStringLiteral("/en-us/mdef")))
        GTEST_SKIP() << "pocketsphinx_continuous and its en-us model (Debian's pocketsphinx, pocketsphinx-en-us) "
                        "are not installed, so no recogniser can judge the words";
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    ASSERT_FALSE(sox.isEmpty()) << "sox, which the set-up installs, is missing";

    // A grammar of the set's words alone, and their entries of the pronouncing dictionary.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QStringList words;
    for (const demo::SpokenWord& w : demo::kSpokenWords)
        words << QString::fromLatin1(w.word);
    const QString grammar = scratch.filePath(QStringLiteral("words.gram")), dictionary = scratch.filePath(QStringLiteral("words.dict"));
    {
        QFile file(grammar);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#JSGF V1.0;\ngrammar words;\npublic <word> = %1;\n").arg(words.join(QStringLiteral(" | "))).toUtf8());
    }
    {
        QFile all(model + QStringLiteral("/cmudict-en-us.dict")), file(dictionary);
        ASSERT_TRUE(all.open(QIODevice::ReadOnly)) << all.fileName().toStdString();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        while (!all.atEnd()) {
            const QByteArray line = all.readLine();
            QByteArray head = line.left(line.indexOf(' '));
            if (const int variant = head.indexOf('('); variant > 0)
                head.truncate(variant);
            if (words.contains(QString::fromLatin1(head)))
                file.write(line);
        }
    }

    const QString folder = gamefolder::installCdSoundsetFolder();
    const QStringList files = gamefolder::soundFilesOf(folder, QStringLiteral("0WORD"));
    ASSERT_EQ(files.size(), int(demo::kSpokenWords.size())) << "the build has not assembled " BELLTROVE_CD_DIR;
    int recognised = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QString heard = scratch.filePath(QStringLiteral("heard.wav"));
        ASSERT_EQ(QProcess::execute(sox, {folder + QLatin1Char('/') + files[i], QStringLiteral("-r"), QStringLiteral("16000"),
                                          QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), heard}),
                  0)
            << files[i].toStdString();
        QProcess process;
        process.start(recogniser, {QStringLiteral("-infile"), heard, QStringLiteral("-jsgf"), grammar, QStringLiteral("-hmm"),
                                   model + QStringLiteral("/en-us"), QStringLiteral("-dict"), dictionary,
                                   QStringLiteral("-logfn"), QStringLiteral("/dev/null")});
        ASSERT_TRUE(process.waitForFinished(60000)) << files[i].toStdString();
        const QString result = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        // WORD01 .. WORD24 are the table's words in order.
        const int number = files[i].mid(files[i].size() - 6, 2).toInt();
        ASSERT_TRUE(number >= 1 && number <= int(demo::kSpokenWords.size())) << files[i].toStdString();
        const demo::SpokenWord& spoken = demo::kSpokenWords[std::size_t(number - 1)];
        EXPECT_EQ(result.toStdString(), spoken.word)
            << files[i].toStdString() << " (" << demo::kVoices[std::size_t(spoken.voice)] << ") is heard as \"" << result.toStdString() << "\"";
        const char* word = spoken.word;
        recognised += result == QLatin1String(word);
    }
    std::printf("%d of %lld words recognised\n", recognised, static_cast<long long>(files.size()));
}

// --- the interface sounds ---------------------------------------------------------------------

std::map<QString, MonoSound> interfaceSounds()
{
    std::map<QString, MonoSound> out;
    for (const QString& name : testsupport::kInterfaceSounds)
        if (const auto decoded = platform::decodeWav(QStringLiteral(BELLTROVE_GAME_DIR "/") + name))
            out[name] = monoOf(*decoded);
    return out;
}

// Every shipped sound, interface and demo, by its file name.
std::vector<std::pair<std::string, MonoSound>> everyShippedSound()
{
    std::vector<std::pair<std::string, MonoSound>> all;
    for (const auto& [name, sound] : interfaceSounds())
        all.emplace_back(name.toStdString(), sound);
    for (const auto& [category, sounds] : demoSoundsets())
        for (const CategorySound& s : sounds)
            all.emplace_back(s.name.toStdString(), s.sound);
    return all;
}

// Every shipped sound, interface and demo: an offset left in a file clicks when the sound is
// cut, and costs headroom.
TEST(ShippedSounds, NoneHasAnOffset)
{
    const auto all = everyShippedSound();
    ASSERT_EQ(all.size(), 13u + 4u * 24u) << "the build has not assembled the game and CD folders";
    for (const auto& [name, sound] : all)
        EXPECT_LT(std::abs(gamefolder::dcOffset(sound)), kMostOffset) << name;
}

// Every shipped sound keeps 3 dB clear of full scale between its samples as well as at them,
// so that no converter or resampler on the way to the speaker clips it.
constexpr double kMostTruePeakDb = -3.0;

TEST(ShippedSounds, NoneComesWithin3dBOfFullScaleEvenBetweenItsSamples)
{
    const auto all = everyShippedSound();
    ASSERT_EQ(all.size(), 13u + 4u * 24u) << "the build has not assembled the game and CD folders";
    double highest = -200;
    std::string highestName;
    for (const auto& [name, sound] : all) {
        const double db = 20.0 * std::log10(gamefolder::truePeak(sound) + 1e-12);
        EXPECT_LE(db, kMostTruePeakDb) << name << " reaches " << db << " dBTP";
        if (db > highest) {
            highest = db;
            highestName = name;
        }
    }
    std::printf("the highest true peak is %s's, %.2f dBTP\n", highestName.c_str(), highest);
}

// A note that is still ringing ends with a short fade, in the interface sounds and in the
// instruments and chords alike.
TEST(ShippedSounds, NoNoteIsCutWhileRinging)
{
    std::vector<std::pair<std::string, MonoSound>> all;
    for (const auto& [name, sound] : interfaceSounds())
        all.emplace_back(name.toStdString(), sound);
    for (const ScoredSound& s : scoredSounds())
        all.emplace_back(s.name, s.sound);
    ASSERT_EQ(all.size(), 13u + 48u);
    for (const auto& [name, sound] : all)
        for (double at : gamefolder::cutsWhileRinging(sound))
            ADD_FAILURE() << name << " is cut while it rings at " << at << " s";
}

TEST(InterfaceSounds, ListOpeningIsApartFromTheSwitches)
{
    const auto sounds = interfaceSounds();
    ASSERT_EQ(sounds.size(), 13u);
    // Cards need only part from each other when heard one after the other; an interface
    // sound heard on its own must be known at once, so it lies clearly further from the
    // others: more than two openings on the same first note moving the same way (0.6).
    constexpr double kClearlyApart = 0.75;
    const MonoSound& list = sounds.at(QStringLiteral("_sw03.wav"));
    for (const char* other : {"_sw01.wav", "_sw02.wav", "_sw04.wav"}) {
        const double measured = unlikenessOf(list, sounds.at(QString::fromLatin1(other)));
        EXPECT_GE(measured, kClearlyApart) << "_sw03.wav and " << other << " sound alike";
        std::printf("_sw03.wav and %s: %.2f apart\n", other, measured);
    }
}

// The shuffle plays while the cards fly: a soft swish that sweeps, neither a hiss nor the
// loudest sound of the game.
TEST(InterfaceSounds, ShuffleIsASoftFilteredSweep)
{
    const auto sounds = interfaceSounds();
    ASSERT_EQ(sounds.size(), 13u);
    const MonoSound& shuffle = sounds.at(QStringLiteral("_shuff1.wav"));
    std::vector<double> others;
    for (const auto& [name, sound] : sounds)
        if (name != QLatin1String("_shuff1.wav") && name != QLatin1String("_silent.wav"))
            others.push_back(gamefolder::loudestMomentaryLoudness(sound));
    const double loudness = gamefolder::loudestMomentaryLoudness(shuffle);
    EXPECT_LE(loudness, medianOf(others)) << "the shuffle is louder than most interface sounds";
    const double above = gamefolder::shareAbove(shuffle, 5000);
    EXPECT_LT(above, 0.05) << "a hiss: " << 100 * above << " % of its energy lies above 5 kHz";
    const double length = double(shuffle.samples.size()) / shuffle.rate;
    const double early = gamefolder::spectralCentroid(shuffle, 0.05 * length, 0.35 * length);
    const double late = gamefolder::spectralCentroid(shuffle, 0.6 * length, 0.9 * length);
    EXPECT_GT(std::max(early, late) / std::min(early, late), 1.5) << "no sweep: from " << early << " Hz to " << late << " Hz";
    std::printf("_shuff1.wav: %.1f LUFS (the others' median %.1f), %.1f %% above 5 kHz, from %.0f Hz to %.0f Hz\n",
                loudness, medianOf(others), 100 * above, early, late);
}

// The median of every demo card's loudest momentary loudness; none without cards.
std::optional<double> cardsLoudness()
{
    std::vector<double> cards;
    for (const auto& [category, categorySounds] : demoSoundsets())
        for (const CategorySound& s : categorySounds)
            cards.push_back(gamefolder::loudestMomentaryLoudness(s.sound));
    if (cards.empty())
        return std::nullopt;
    return medianOf(cards);
}

// The long interface sounds come between the cards: no louder than the cards themselves.
TEST(InterfaceSounds, LongOnesAreNoLouderThanTheCards)
{
    const auto sounds = interfaceSounds();
    ASSERT_EQ(sounds.size(), 13u);
    const std::optional<double> cards = cardsLoudness();
    ASSERT_TRUE(cards) << "the build has not assembled " BELLTROVE_CD_DIR;
    const double cardLoudness = *cards;
    int longOnes = 0;
    for (const auto& [name, sound] : sounds) {
        if (double(sound.samples.size()) / sound.rate < kLongInterfaceSeconds)
            continue;
        const double loudness = gamefolder::loudestMomentaryLoudness(sound);
        EXPECT_LE(loudness, cardLoudness + kMostInterfaceAboveCardsLu)
            << name.toStdString() << " at " << loudness << " LUFS, the cards at " << cardLoudness;
        std::printf("%s: %.1f LUFS against the cards' %.1f\n", name.toStdString().c_str(), loudness, cardLoudness);
        ++longOnes;
    }
    EXPECT_GE(longOnes, 3);
}

// Every interface sound but the shuffle plays at the cards' level, short click or long
// fanfare, so that none is missed next to a card nor startles after one; the shuffle, which
// plays while the cards fly, lies softer.
TEST(InterfaceSounds, PlayAtTheCardsLevelAndTheShuffleSofter)
{
    const auto sounds = interfaceSounds();
    ASSERT_EQ(sounds.size(), 13u);
    const std::optional<double> cards = cardsLoudness();
    ASSERT_TRUE(cards) << "the build has not assembled " BELLTROVE_CD_DIR;
    const double cardLoudness = *cards;
    for (const auto& [name, sound] : sounds) {
        if (name == QLatin1String("_silent.wav"))
            continue;
        const double loudness = gamefolder::loudestMomentaryLoudness(sound);
        if (name == QLatin1String("_shuff1.wav")) {
            EXPECT_LT(loudness, cardLoudness - kMostFromCategoryMedianLu) << "the shuffle is not softer than the cards";
            EXPECT_GT(loudness, cardLoudness - 3 * kMostFromCategoryMedianLu) << "the shuffle is hardly heard";
        } else {
            EXPECT_NEAR(loudness, cardLoudness, kMostFromCategoryMedianLu) << name.toStdString() << " against the cards";
        }
        std::printf("%s: %+.1f LU against the cards' %.1f LUFS\n", name.toStdString().c_str(), loudness - cardLoudness,
                    cardLoudness);
    }
}

} // namespace
