/*
 * Hands the command line to the client's run and returns its exit code.
 */
#include "context/Client.h"

int main(int argc, char** argv)
{
    return parlino::context::run(argc, argv);
}
