#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace platform {

class Clock;
class SoundService;

enum class MessageIcon { None, Information, Critical };
enum class MessageButtons { Ok, YesNo }; // with YesNo, No is the default button
enum class MessageAnswer { Ok, Yes, No };

// Modal message boxes. Texts are shown as plain text, never as rich text. An empty title
// shows the program's own title.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                               MessageButtons buttons) = 0;
};

// Starting other programs without waiting for them. Never through a shell: the path and
// each argument reach the program as they are. A program that cannot be started gives
// false; the caller goes on.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual bool startProgram(const QString& programPath, const QStringList& arguments) = 0;
    // Opens a file with the desktop's default application (the stand-in for the text
    // editor that the game starts on its help text and category file). Returns at once;
    // `cannotOpen` runs on the window thread when it turns out that no program can show the
    // file, at once or a moment later (the desktop's opener may take a second to say so).
    virtual void openDocument(const QString& filePath, std::function<void()> cannotOpen) = 0;
};

// The screen's width in twips (15 twips to the pixel).
class ScreenService {
public:
    virtual ~ScreenService() = default;
    virtual int widthTwips() const = 0;
};

// The program's random generator.
class RandomService {
public:
    virtual ~RandomService() = default;
    // Seeds from the seconds since midnight. Seeding again within the same second does not
    // restart the sequence.
    virtual void seedFromSecondsSinceMidnight() = 0;
    // A fraction in [0, 1).
    virtual double fraction() = 0;
    // A uniform whole number from 1 to n (n >= 1): the integer part of n times a fraction,
    // plus 1.
    int draw(int n) { return static_cast<int>(n * fraction()) + 1; }
};

// The drives the installer offers: the root file system and mounted media, each by its
// mount point.
class DriveService {
public:
    virtual ~DriveService() = default;
    virtual QStringList drives() const = 0;
    // The drive (mount point) that holds `folder`.
    virtual QString driveOf(const QString& folder) const = 0;
};

// The processors that the program may spread its work over.
class ProcessorService {
public:
    virtual ~ProcessorService() = default;
    // How many threads copy files beside the window thread (which copies too while it waits
    // for a copy); 0: one file after the other.
    virtual unsigned copyingThreads() const = 0;
};

// Every service a program needs, built once by main() (or by a test).
struct Services {
    Clock& clock;
    SoundService& sound;
    MessageBoxService& messages;
    ProgramLauncher& launcher;
    ScreenService& screen;
    RandomService& random;
    DriveService& drives;
    ProcessorService& processors;
    QString programFolder; // the folder of the running program, without a trailing separator
};

} // namespace platform
