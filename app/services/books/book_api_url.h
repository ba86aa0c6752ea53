#pragma once

#include <QString>
#include <QStringView>

// The address of a book service request: an absolute address as it stands (plain "http://" only for a
// development host: localhost, 127.0.0.1 or the emulator's 10.0.2.2, otherwise moved to "https://"), a "file://"
// value without its scheme, and a path (with or without leading "/", or starting with the base) on the base.
QString bookApiUrl(QStringView value, QStringView baseUrl);

// True for the hosts a developer runs the back end on.
bool isDevelopmentHost(QStringView host);
