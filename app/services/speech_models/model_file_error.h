#pragma once

#include <stdexcept>

// A model folder or archive file that could not be made, written, moved or read: the device is at fault (no
// support folder, a full disk, permissions), not the server or the data.
class ModelFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
