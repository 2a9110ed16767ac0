#include "host/HostApp.h"

int main(int argc, char** argv)
{
    return parlino::host::run(argc, argv);
}
