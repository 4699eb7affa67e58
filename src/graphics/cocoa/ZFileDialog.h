#pragma once
// The platform's open and save panels are a static operation of the
// toolkit's file dialog.
#include "gui/dialogs/ZFileDialog.h"
