/*
 * Passes the process arguments to the start-up sequence and returns its exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv)
{
    return mql::run_application(argc, argv);
}
