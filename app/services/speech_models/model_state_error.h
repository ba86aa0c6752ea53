#pragma once

#include <stdexcept>

// A model operation asked of a service in a state that does not allow it (no usable model, a catalogue that is
// unavailable). Its text is technical; the services turn it into their own Kazakh status.
class ModelStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};
