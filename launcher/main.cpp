#include "frontend.h"

// The command line is deliberately not looked at.
int main() {
    theApp.InitInstance();
    return 0;
}
