// The program of a batched test's stand-in target (see palvero_add_test); never run.
int main() { return 0; }
