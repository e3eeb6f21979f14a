// ambermoor-bundler <dist-dir> <out.cpp>: compiles the built interface folder into C++ source.
#include <iostream>

#include "bundle/bundler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ambermoor-bundler <dist-dir> <out.cpp>\n";
    return 2;
  }
  const std::string error = bundle::write_bundle_source(argv[1], argv[2]);
  if (!error.empty()) {
    std::cerr << "[bundler] " << error << "\n";
    return 1;
  }
  return 0;
}
