#include "clipboard_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(ClipboardText, TheUtf8NameIsAddedWhereTextIsOfferedOnlyUnderXNames) {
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
           {{"TARGETS", "TEXT"}, true},
           {{"TARGETS", "COMPOUND_TEXT"}, true},
           {{"TARGETS", "text/html", "UTF8_STRING"}, true},  // the engine takes the markup first all the same
           // the engine sees text already (GTK, Qt and browser programs; xclip -t text/plain)
           {{"TARGETS", "text/plain;charset=utf-8", "UTF8_STRING", "STRING"}, false},
           {{"TARGETS", "text/html", "text/plain;charset=utf-8", "UTF8_STRING"}, false},
           {{"TARGETS", "text/plain"}, false},
           {{"TARGETS", "text/plain", "UTF8_STRING"}, false},
           // no text at all, or only under a name the toolkit does not read as text
           {{}, false},
           {{"TARGETS"}, false},
           {{"TARGETS", "image/png"}, false},
           {{"TARGETS", "text/plain;charset=UTF-8"}, false},
           {{"TARGETS", "utf8_string"}, false},
       }) {
    std::string list;
    for (const auto& t : c.targets) list += t + " ";
    EXPECT_EQ(lacks_utf8_text_target(c.targets), c.lacks) << list;
  }
}

TEST(ClipboardText, AnAnswerSentAsPlainTextIsUtf8TextOnlyWhenItsBytesAreUtf8) {
  struct Case {
    std::string type;
    std::string bytes;
    bool utf8;
  };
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
    EXPECT_EQ(is_utf8_text_under_plain_name(c.type, c.bytes), c.utf8) << c.type << " " << c.bytes;
  }
}

}  // namespace
}  // namespace quorvel
