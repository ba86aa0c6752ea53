#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <utility>

// HTTP header fields in the order they were set; names compare without regard to case, as HTTP wants.
class HttpHeaders {
public:
    using Field = std::pair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    // Replaces every field of that name.
    void set(const QByteArray &name, const QByteArray &value);
    // Adds a field, keeping those of the same name.
    void add(const QByteArray &name, const QByteArray &value);
    // Sets the field only when none of that name is there yet.
    void setIfAbsent(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);

    bool contains(const QByteArray &name) const;
    // The first field of that name, or none.
    std::optional<QByteArray> value(const QByteArray &name) const;
    QList<QByteArray> values(const QByteArray &name) const;

    const QList<Field> &fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }
    qsizetype size() const { return m_fields.size(); }

    friend bool operator==(const HttpHeaders &, const HttpHeaders &) = default;

private:
    QList<Field> m_fields;
};
