// Windows keep state files in the user's data folder: this run gets a
// fresh home of its own.
#include "support/ZTestHome.h"
