# Writes OUTPUT, a C++ source defining project_template_files (cli/project_templates.h): every file
# of TEMPLATE_DIR listed in FILES (relative paths), with its bytes as they are.
#   cmake -DTEMPLATE_DIR=dir "-DFILES=a;b" -DOUTPUT=file.cpp -P embed_templates.cmake
cmake_policy(VERSION 3.25)
set(source "// Generated from host/cli/templates by embed_templates.cmake; do not edit.\n")
string(APPEND source "#include \"cli/project_templates.h\"\n\nnamespace vorn_host {\nnamespace {\n")
set(table "")
set(index 0)
foreach(file IN LISTS FILES)
  file(READ "${TEMPLATE_DIR}/${file}" bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR size "${digits} / 2")
  # One "0xHH," a byte, then a NUL so that even an empty file makes an array.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
    bytes "${bytes}")
  string(APPEND source "const unsigned char file${index}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${file}\", reinterpret_cast<const char *>(file${index}), ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND source "} // namespace\n\nconst project_template_file project_template_files[] = {\n${table}};\n")
string(APPEND source "const unsigned project_template_file_count = ${index};\n\n} // namespace vorn_host\n")
# Rewritten only when it changes, so that an unchanged template rebuilds nothing.
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
