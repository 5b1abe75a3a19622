#include "installer/sound_install.h"

#include "installer/frm_card_install.h"
#include "platform/files.h"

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
    program.cardInstall().show();
}

} // namespace installer
