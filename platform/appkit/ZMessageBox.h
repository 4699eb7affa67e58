#pragma once
// Stand-in for the modal AppKit alert (an NSAlert with the text as its
// message, no title, icon or buttons). Writes the text and a line feed to
// standard error instead and returns at once. Takes UTF-8 bytes because the
// platform layer sits below the framework's string type.
#include <cstddef>

void ZPlatformShowMessageBox(const char* utf8, std::size_t size);

// Replaces the writer (null restores standard error): a host or tool of
// this stand-in platform that shows the alerts itself, and tests. The sink
// runs on the calling thread.
using ZMessageBoxSink = void (*)(const char* utf8, std::size_t size);
void ZSetMessageBoxSink(ZMessageBoxSink sink);
void ZSetMessageBoxSinkForTesting(ZMessageBoxSink sink);
