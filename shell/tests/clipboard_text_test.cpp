#include "clipboard_text.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {
namespace {

// Gives each name an id of its own, as an X server interns atoms.
class Atoms {
 public:
  unsigned long operator()(std::string_view name) {
    return ids_.try_emplace(std::string(name), 100 + ids_.size()).first->second;
  }
  std::vector<unsigned long> list(const std::vector<std::string>& names) {
    std::vector<unsigned long> ids;
    for (const auto& name : names) ids.push_back((*this)(name));
    return ids;
  }

 private:
  std::map<std::string, unsigned long, std::less<>> ids_;
};

std::string joined(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& name : names) list += name + " ";
  return list;
}

TEST(ClipboardText, TheUtf8NameIsAddedWhereTextIsOfferedOnlyUnderXNamesTheToolkitAsksFor) {
  struct Case {
    std::vector<std::string> targets;
    bool lacks;
  };
  for (const Case& c : std::vector<Case>{
           // xclip, xterm and other X programs
           {{"TARGETS", "UTF8_STRING"}, true},
           {{"TARGETS", "UTF8_STRING", "STRING", "TEXT"}, true},
           {{"TIMESTAMP", "TARGETS", "MULTIPLE", "UTF8_STRING", "COMPOUND_TEXT", "TEXT", "STRING"}, true},
           {{"TARGETS", "STRING"}, true},
           {{"TARGETS", "COMPOUND_TEXT"}, true},
           {{"TARGETS", "TEXT", "STRING"}, true},
           {{"TARGETS", "text/html", "UTF8_STRING"}, true},  // the engine takes the markup first all the same
           // the engine sees text already (GTK, Qt and browser programs; xclip -t text/plain)
           {{"TARGETS", "text/plain;charset=utf-8", "UTF8_STRING", "STRING"}, false},
           {{"TARGETS", "text/html", "text/plain;charset=utf-8", "UTF8_STRING"}, false},
           {{"TARGETS", "text/plain"}, false},
           {{"TARGETS", "text/plain", "UTF8_STRING"}, false},
           {{"TARGETS", "UTF8_STRING", "text/plain"}, false},
           // no text at all, or only under names the toolkit never asks for (TEXT) or does not
           // take for text
           {{}, false},
           {{"TARGETS"}, false},
           {{"TARGETS", "TEXT"}, false},
           {{"TARGETS", "image/png"}, false},
           {{"TARGETS", "text/plain;charset=UTF-8"}, false},
           {{"TARGETS", "utf8_string"}, false},
       }) {
    Atoms atoms;
    const TextTargetIds ids = TextTargetIds::of(atoms);
    const std::vector<unsigned long> list = atoms.list(c.targets);
    // Read whole, and in two reads split at every place: where a read ends does not change the answer.
    for (std::size_t split = 0; split <= list.size(); ++split) {
      TargetListCheck check(ids);
      const std::span<const unsigned long> all(list);
      if (check.read(all.first(split))) check.read(all.subspan(split));
      EXPECT_EQ(check.lacks_utf8_text_target(), c.lacks) << joined(c.targets) << "split at " << split;
    }
  }
}

TEST(ClipboardText, ReadingStopsAtTheFirstNameTheEngineTakesForText) {
  Atoms atoms;
  const TextTargetIds ids = TextTargetIds::of(atoms);
  TargetListCheck check(ids);
  EXPECT_TRUE(check.read(atoms.list({"TARGETS", "UTF8_STRING"})));
  EXPECT_TRUE(check.lacks_utf8_text_target());
  EXPECT_FALSE(check.read(atoms.list({"STRING", "text/plain;charset=utf-8", "COMPOUND_TEXT"})));
  EXPECT_FALSE(check.lacks_utf8_text_target());
}

TEST(ClipboardText, AnAnswerSentAsPlainTextIsUtf8TextOnlyWhenItsBytesAreUtf8) {
  struct Case {
    std::string type;
    std::string bytes;
    bool utf8;
  };
  Atoms atoms;
  const TextTargetIds ids = TextTargetIds::of(atoms);
  for (const Case& c : std::vector<Case>{
           {"text/plain", "Zo\xc3\xab Vale", true},
           {"text/plain", "plain ASCII", true},
           {"text/plain", "", true},
           {"text/plain", "Zo\xeb", false},        // Latin-1: the toolkit reads it right as it is
           {"text/plain", "cut \xe2\x82", false},  // a character cut short
           {"UTF8_STRING", "Zo\xc3\xab", false},   // named right already
           {"text/plain;charset=utf-8", "Zo\xc3\xab", false},
           {"STRING", "Zo\xeb", false},
           {"TEXT/PLAIN", "Zo\xc3\xab", false},
       }) {
    EXPECT_EQ(is_utf8_text_under_plain_name(atoms(c.type), c.bytes, ids), c.utf8) << c.type << " " << c.bytes;
  }
}

}  // namespace
}  // namespace quorvel
