// Placeholder until the bundler lands: writes an empty bundle source.
#include <fstream>
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::ofstream(argv[2]) << "// empty bundle\n";
  return 0;
}
