// Preset libraries and window state live in the user's data folder: this
// run gets a fresh home of its own.
#include "support/ZTestHome.h"
