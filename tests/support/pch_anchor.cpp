// Exists only so that the shared test precompiled header has a target to be built with.
int main() { return 0; }
