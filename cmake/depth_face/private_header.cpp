// Compiled at configure time as a user of the depth library: a header of its private folder
// must not be found, under either spelling a user might try.
#ifdef KALO_FROM_PROJECT_ROOT
#include "depth/src/people/people_finder.h"
#else
#include "people/people_finder.h"
#endif

int main() { return 0; }
