// The tables of the built-in pictures. tools/gen_style.py fills in the
// data; until then every entry is empty and the styles fall back to showing
// no icon and the system's own cursors.
#include "gui/style/ZStyleArt.h"

const ZStyleIconData ZStyleIcons26[ZStdIcon::Count] = {};
const ZStyleIconData ZStyleIcons13[ZStdIcon::Count] = {};

const ZStyleCursorData ZStyleCursors[ZStdCursor::Count] = {
    {1, 1, 0, nullptr},   {14, 22, 0, nullptr}, {25, 22, 0, nullptr}, {13, 19, 0, nullptr},
    {19, 1, 0, nullptr},  {25, 18, 0, nullptr}, {8, 0, 0, nullptr},   {14, 5, 0, nullptr},
    {10, 0, 0, nullptr},  {35, 33, 0, nullptr}, {30, 18, 0, nullptr}, {30, 23, 0, nullptr},
    {36, 16, 0, nullptr}, {10, 0, 0, nullptr},  {1, 1, 0, nullptr},   {1, 1, 0, nullptr}};
