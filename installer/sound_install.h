#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "platform/forms.h"
#include "platform/services.h"

namespace installer {

class frmCardInstall;

// One run of the installer program: its services and its one window. The game's folder
// is the program's own folder.
class SoundInstall {
public:
    // quitApplication runs when the program ends; tests leave it empty.
    explicit SoundInstall(const platform::Services& services,
                          std::function<void()> quitApplication = {});
    ~SoundInstall();
    SoundInstall(const SoundInstall&) = delete;
    SoundInstall& operator=(const SoundInstall&) = delete;

    const platform::Services& services() const { return m_services; }
    platform::WindowRegistry& registry() { return m_registry; }
    frmCardInstall& cardInstall() { return *m_cardInstall; }

    // The path of a file of the game's folder.
    QString programFile(const QString& name) const;

private:
    platform::Services m_services;
    platform::WindowRegistry m_registry;
    std::unique_ptr<frmCardInstall> m_cardInstall;
};

// The program's entry: opens the installer window without waiting.
void Main(SoundInstall& program);

} // namespace installer
