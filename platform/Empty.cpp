// Keeps the stand-in library non-empty while it has few sources.
