#pragma once

#include <memory>

#include <QString>

#include "platform/services.h"

class QMessageBox;
class QWidget;

namespace platform {

// The message box that the real service shows: plain text, the icon, OK alone or Yes and
// No with No the default (and the answer to Escape); an empty title gives the program's
// display name. With a parent, the box is a dialog of that window.
std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, const QString& title,
                                            MessageIcon icon, MessageButtons buttons,
                                            QWidget* parent = nullptr);

} // namespace platform
