#pragma once

#include "app/utils/errors/format_error.h"

// A release or installed-model record whose member holds a value of another JSON kind (a number where a text
// belongs). It is a format error too, so that a reader that drops bad records drops this one as well.
class ModelRecordTypeError : public FormatError {
public:
    using FormatError::FormatError;
};
