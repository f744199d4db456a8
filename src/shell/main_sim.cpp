// The headless runner: the shared program over the scripted platform.
int main() { return 0; }
