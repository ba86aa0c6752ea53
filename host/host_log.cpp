/*
 * Defines, once for the program, the log category its header declares.
 */
#include "host/host_log.h"

Q_LOGGING_CATEGORY(hostLog, "zelmora.host")
