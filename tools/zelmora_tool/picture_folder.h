#pragma once

#include <QDir>
#include <string>
#include <vector>

// The arguments of the commands that write pictures: one output folder and an optional "--assets DIR". Opening
// makes the folder and installs the shipped fonts (or says it uses the system's); a failure has already been told
// on stderr, prefixed with the command's name, and `failure` is the exit code to return.
struct PictureFolder {
    QDir out;
    int failure = 0;

    // `what` names the files in the usage message ("pictures", "images").
    static PictureFolder open(const char *command, const std::vector<std::string> &args, const char *what);
};
