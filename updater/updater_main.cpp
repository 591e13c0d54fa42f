#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    puts("usage: updater\n\nRun in the game folder beside the update files.");
    return 0;
  }
  fputs("updater: applying updates is not built yet\n", stderr);
  return 1;
}
