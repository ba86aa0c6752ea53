/*
 * Keeps header fields in one flat list that is scanned from the front on each lookup, so
 * duplicates and their order survive. The other methods build on add(), remove() and value().
 */
#include "app/utils/network/http_headers.h"

namespace {

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields)
{
    for (const Field &field : fields)
        add(field.first, field.second);
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    // Removing first leaves a single field of that name, which moves to the end of the list
    // instead of keeping its old place.
    remove(name);
    add(name, value);
}

void HttpHeaders::add(const QByteArray &name, const QByteArray &value)
{
    m_fields.append({name, value});
}

void HttpHeaders::setIfAbsent(const QByteArray &name, const QByteArray &value)
{
    if (!contains(name))
        add(name, value);
}

void HttpHeaders::remove(const QByteArray &name)
{
    m_fields.removeIf([&](const Field &field) { return sameName(field.first, name); });
}

bool HttpHeaders::contains(const QByteArray &name) const
{
    // A field with an empty value still counts as present, so setIfAbsent() leaves it alone.
    return value(name).has_value();
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const
{
    for (const Field &field : m_fields) {
        if (sameName(field.first, name))
            return field.second;
    }
    return std::nullopt;
}

QList<QByteArray> HttpHeaders::values(const QByteArray &name) const
{
    QList<QByteArray> found;
    for (const Field &field : m_fields) {
        if (sameName(field.first, name))
            found.append(field.second);
    }
    return found;
}
