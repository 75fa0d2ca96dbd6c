# Run at build time: writes the files that LIST names below ROOT into the C++ source OUTPUT.

file(READ ${LIST} names)
string(STRIP "${names}" names)
list(LENGTH names count)

set(rows "")
foreach(name IN LISTS names)
  file(READ ${ROOT}/${name} content HEX)
  string(REGEX REPLACE "(..)" "\\\\x\\1" content "${content}")
  string(APPEND rows "      {\"${name}\", \"${content}\"sv},\n")
endforeach()

file(WRITE ${OUTPUT} "// Generated from resources/.
#include <array>

#include \"platform/resources.h\"

std::span<const velmar::TResource> velmar::AllResources() {
  using namespace std::string_view_literals;
  static constexpr std::array<TResource, ${count}> kResources{{
${rows}  }};
  return kResources;
}
")
