# cmake -DINPUT=<program> -DOUTPUT=<file.cpp> -P embed_keeper.cmake
# Writes the program's bytes as the array the process runner executes from
# memory.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Generated from the keeper program; do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace kv::ProcessRunner::detail {\n"
  "extern const unsigned char keeperImageBytes[];\n"
  "extern const std::size_t keeperImageSize;\n"
  "const unsigned char keeperImageBytes[] = {\n${bytes}\n};\n"
  "const std::size_t keeperImageSize = sizeof keeperImageBytes;\n"
  "}  // namespace kv::ProcessRunner::detail\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
