/*
 * Keeps a control's settings as a vector of name and value pairs, each searched in order, so every
 * lookup is linear and names keep the order of their first write.
 */
#include "controls/property_bag.h"

#include <QStringList>

#include <algorithm>

namespace controls {

void PropertyBag::WriteProperty(const QString& name, const QVariant& value,
                                const QVariant& defaultValue)
{
    const auto it = std::find_if(m_values.begin(), m_values.end(),
                                 [&](const auto& entry) { return entry.first == name; });
    // Writing the default removes any stored entry, so only settings that differ from their
    // defaults stay; writing true with default true erases a stored false.
    if (value == defaultValue) {
        if (it != m_values.end())
            m_values.erase(it);
        return;
    }
    if (it != m_values.end())
        it->second = value;
    else
        m_values.emplace_back(name, value);
}

QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const
{
    const auto it = std::find_if(m_values.begin(), m_values.end(),
                                 [&](const auto& entry) { return entry.first == name; });
    return it != m_values.end() ? it->second : defaultValue;
}

QStringList PropertyBag::names() const
{
    QStringList list;
    for (const auto& entry : m_values)
        list << entry.first;
    return list;
}

} // namespace controls
