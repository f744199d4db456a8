// The game: the shared program over the SDL2 platform.
int main() { return 0; }
