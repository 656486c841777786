/*
 * Constructs the application, calls InitInstance and returns exit code 0.
 */
#include "serial/ui/widgets/corlette_app.h"

int main(int argc, char* argv[])
{
    corlette::CCorletteApp app(argc, argv);
    app.InitInstance();
    return 0;
}
