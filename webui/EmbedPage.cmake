# Writes the bytes of INPUT, unchanged, as the array index_html into the C++ file OUTPUT.
# Reading as hex keeps every byte (CR, LF, UTF-8) exactly as it is in the file.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the initialiser into lines of 32 bytes so that compilers and editors cope.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")

file(WRITE "${OUTPUT}"
"// Generated from ${INPUT}; do not edit.\n"
"#include \"PageResources.h\"\n\n"
"namespace BinaryData\n{\n"
"const unsigned char index_html[] = {\n${bytes}\n};\n"
"const std::size_t index_htmlSize = ${size};\n"
"}\n")
