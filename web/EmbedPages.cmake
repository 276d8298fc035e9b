# Writes OUTPUT, a source file holding every file of PAGES_DIR as bytes,
# with find_page_file() to look them up by name.
file(GLOB pages RELATIVE ${PAGES_DIR} ${PAGES_DIR}/*)
list(SORT pages)
set(arrays "")
set(table "")
set(index 0)
foreach(page ${pages})
  file(READ ${PAGES_DIR}/${page} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(extension ${page} LAST_EXT)
  if(extension STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(extension STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(extension STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(extension STREQUAL ".svg")
    set(type "image/svg+xml")
  else()
    set(type "application/octet-stream")
  endif()
  string(APPEND arrays "const unsigned char kPage${index}[] = {${bytes}};\n")
  string(APPEND table "    {\"${page}\", \"${type}\", kPage${index}, sizeof kPage${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Made by EmbedPages.cmake from web/pages/.
#include \"PageFiles.h\"

namespace {
${arrays}
const PageFile kPages[] = {
${table}};
}  // namespace

const PageFile* find_page_file(const std::string& name) {
  for (const PageFile& page : kPages)
    if (name == page.name) return &page;
  return nullptr;
}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
