#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QVariant>

namespace controls {

// The named values in which a window's stored design keeps a control's settings. A value
// equal to its default is not stored, so a design without settings gives every default.
class PropertyBag {
public:
    // Stores `value` under `name` unless it equals `defaultValue` (then any stored value goes).
    void WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue);
    // The stored value, or `defaultValue` when none is stored.
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue) const;

    // The stored names, in the order in which they were first written.
    QStringList names() const;
    bool isEmpty() const { return m_values.empty(); }

private:
    std::vector<std::pair<QString, QVariant>> m_values;
};

} // namespace controls
