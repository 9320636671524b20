// The source of the targets that only hold a shared precompiled header.
