/*
 * Passes the command line on and returns applicationMain's result as the exit code.
 */
#include "host/application_main.h"

int main(int argc, char **argv)
{
    return applicationMain(argc, argv);
}
