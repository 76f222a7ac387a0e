// Thin start: builds the application and hands over to app/.
#include "app/application.h"

int main(int argc, char *argv[])
{
    return RunTilo(argc, argv);
}
