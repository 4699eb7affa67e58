// Keeps the support library non-empty while it has few sources.
