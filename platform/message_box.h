#pragma once

#include <memory>

#include <QString>

#include "platform/services.h"

class QMessageBox;

namespace platform {

// The message box that the real service shows: plain text, the icon, OK alone or Yes and
// No with No the default (and the answer to Escape); an empty title gives the program's
// display name.
std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, const QString& title,
                                            MessageIcon icon, MessageButtons buttons);

} // namespace platform
