// Keeps the framework library non-empty while it has few sources.
