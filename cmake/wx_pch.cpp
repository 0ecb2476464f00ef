// Translation unit that carries the shared precompiled framework headers.
