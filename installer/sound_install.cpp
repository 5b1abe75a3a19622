#include "installer/sound_install.h"

#include "installer/frm_card_install.h"
#include "platform/files.h"
#include "platform/whole_file.h"

namespace installer {

SoundInstall::SoundInstall(const platform::Services& services,
                           std::function<void()> quitApplication)
    : m_services(services), m_registry(std::move(quitApplication))
{
    m_cardInstall = std::make_unique<frmCardInstall>(*this);
}

SoundInstall::~SoundInstall() = default;

QString SoundInstall::programFile(const QString& name) const
{
    return platform::joinPath(m_services.programFolder, name);
}

void Main(SoundInstall& program)
{
    // What an install that was killed left in the game folder goes as soon as the installer
    // starts, not only at the next install.
    platform::removeLeftovers(platform::nativePath(program.services().programFolder));
    program.cardInstall().show();
}

} // namespace installer
