// Build-time tool: turns a file into a C++ source that holds its bytes.
//   zenthor_embed <input file> <output .cpp> <name>
// The output defines `std::span<const unsigned char> zenthor::assets::<name>()`.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zenthor_embed <input> <output.cpp> <name>\n");
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  const std::string name = argv[3];

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zenthor_embed: cannot read %s\n", input.c_str());
    return 1;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());

  std::string text;
  text.reserve(bytes.size() * 5 + 512);
  text += "// Generated from " + input + " by zenthor_embed; do not edit.\n";
  text += "#include \"assets/" + name + ".hpp\"\n\n";
  text += "namespace zenthor::assets {\nnamespace {\n\n";
  // One extra zero byte keeps an empty file a valid array; the span leaves it out.
  // Named after the asset, so that several embedded files can share one unity build unit.
  const std::string array = name + "_bytes";
  text += "alignas(16) const unsigned char " + array + "[] = {\n";
  char number[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(number, sizeof number, "%u,", static_cast<unsigned>(bytes[i]));
    text += number;
    if (i % 24 == 23) text += '\n';
  }
  text += "0};\n\n}  // namespace\n\n";
  text += "std::span<const unsigned char> " + name + "() {\n";
  text += "  return {" + array + ", " + std::to_string(bytes.size()) + "};\n}\n\n";
  text += "}  // namespace zenthor::assets\n";

  // Written through a temporary so an interrupted build never leaves half a source behind.
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::fprintf(stderr, "zenthor_embed: cannot write %s\n", temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "zenthor_embed: cannot rename to %s\n", output.c_str());
    return 1;
  }
  return 0;
}
