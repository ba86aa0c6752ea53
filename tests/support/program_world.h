#pragma once

#include <QString>

// What a test that runs the program's own code in its process points it at, as a person's desktop would have it.
namespace programWorld {

// A loopback port nobody listens on now.
int freeLoopbackPort();

// The person's HOME and its XDG folders (configuration, data, cache) under `home`.
void useHome(const QString &home);

// The back end at the stand-in's host name on `port` of the loopback, through the program's own address override,
// trusted through the test authority (every client made afterwards); the geo-IP service is the stand-in too, so
// nothing leaves the machine.
void reachStandInAt(int port);

} // namespace programWorld
