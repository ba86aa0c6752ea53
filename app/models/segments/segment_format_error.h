#pragma once

#include <QString>
#include <stdexcept>

// A content block whose values have the wrong kind (a real "index", a list for "text", ...). The document
// that holds it fails to decode; the description names the offending member.
class SegmentFormatError : public std::runtime_error {
public:
    explicit SegmentFormatError(const QString &description)
        : std::runtime_error(description.toStdString())
        , m_description(description)
    {
    }
    const QString &description() const { return m_description; }

private:
    QString m_description;
};
