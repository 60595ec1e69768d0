/*
 * Checks the functions that turn a page's JSON dialog arguments into native dialog requests:
 * message boxes with their icon and buttons, save dialogs with a starting folder, proposed name,
 * filters and default extension, and single-folder pickers. Each decoder takes either a fallback
 * title or an is-folder predicate, so these tests pass lambdas over fixed paths and never touch
 * the file system. Bad input must surface as ArgumentError, with text naming the offending
 * argument and the command. The save tests also pin the rule that appends a default extension, and
 * the replace question asked when that appended name already exists.
 */
#include "dialog_mapping.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using Json = nlohmann::json;

// One message box case: the arguments as the page sends them, then the expected icon and the
// buttons' answers and labels in order. Answers and labels differ only for Ok, whose label is OK.
struct BoxCase {
  Json args;
  MessageIcon icon;
  std::vector<std::string> answers;
  std::vector<std::string> labels;
};

TEST(MessageBox, IconsAndButtons) {
  // The kind is matched regardless of case (WARNING gives Warning), question has no icon of its
  // own and falls back to Info, and each custom variant supplies one string per button that serves
  // as both answer and label.
  const BoxCase cases[] = {
      {{{"message", "m"}}, MessageIcon::Info, {"Ok"}, {"OK"}},
      {{{"message", "m"}, {"kind", "WARNING"}}, MessageIcon::Warning, {"Ok"}, {"OK"}},
      {{{"message", "m"}, {"kind", "error"}}, MessageIcon::Error, {"Ok"}, {"OK"}},
      {{{"message", "m"}, {"kind", "question"}}, MessageIcon::Info, {"Ok"}, {"OK"}},
      {{{"message", "m"}, {"buttons", "OkCancel"}}, MessageIcon::Info, {"Ok", "Cancel"}, {"OK", "Cancel"}},
      {{{"message", "m"}, {"buttons", "YesNo"}}, MessageIcon::Info, {"Yes", "No"}, {"Yes", "No"}},
      {{{"message", "m"}, {"buttons", "YesNoCancel"}},
       MessageIcon::Info,
       {"Yes", "No", "Cancel"},
       {"Yes", "No", "Cancel"}},
      {{{"message", "m"}, {"buttons", {{"OkCustom", "Fine"}}}}, MessageIcon::Info, {"Fine"}, {"Fine"}},
      {{{"message", "m"}, {"buttons", {{"OkCancelCustom", {"Save", "Discard"}}}}},
       MessageIcon::Info,
       {"Save", "Discard"},
       {"Save", "Discard"}},
      {{{"message", "m"}, {"buttons", {{"YesNoCancelCustom", {"A", "B", "C"}}}}},
       MessageIcon::Info,
       {"A", "B", "C"},
       {"A", "B", "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    // The second argument is the fallback title, used only when the arguments carry no title; a
    // given title replaces it, as the check after the loop shows.
    auto request = decode_message_box(c.args, "QuorvelEditor");
    EXPECT_EQ(request.message, "m");
    EXPECT_EQ(request.title, "QuorvelEditor");
    EXPECT_EQ(request.icon, c.icon);
    std::vector<std::string> answers, labels;
    for (const auto& button : request.buttons) {
      answers.push_back(button.answer);
      labels.push_back(button.label);
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(labels, c.labels);
  }
  EXPECT_EQ(decode_message_box({{"message", "m"}, {"title", "T"}}, "QuorvelEditor").title, "T");
  // The dismiss answer is pinned to the same string as the Cancel button's answer.
  EXPECT_EQ(MessageBoxRequest::kDismissAnswer, "Cancel");
}

struct ErrorCase {
  Json args;
  std::string text;
};

// Each error reads invalid args `key` for command `message`: reason. When the arguments are not an
// object, no key is named. A custom variant with the wrong number of labels is rejected rather
// than padded.
TEST(MessageBox, BadArgumentsNameTheArgumentAndCommand) {
  const ErrorCase cases[] = {
      {Json::object(), "invalid args `message` for command `message`: missing required key message"},
      {{{"message", 5}}, "invalid args `message` for command `message`: invalid type: a number, expected a string"},
      {{{"message", "m"}, {"title", true}},
       "invalid args `title` for command `message`: invalid type: a boolean, expected a string"},
      {{{"message", "m"}, {"buttons", "Maybe"}},
       "invalid args `buttons` for command `message`: unknown variant `Maybe`, expected one of Ok, OkCancel, "
       "YesNo, YesNoCancel, OkCustom, OkCancelCustom, YesNoCancelCustom"},
      {{{"message", "m"}, {"buttons", {{"OkCancelCustom", {"one"}}}}},
       "invalid args `buttons` for command `message`: OkCancelCustom expects 2 labels"},
      {Json::array(), "invalid args for command `message`: expected an object of arguments, found an array"},
  };
  for (const auto& c : cases) {
    try {
      decode_message_box(c.args, "QuorvelEditor");
      // Getting here means the decoder returned normally, which counts as a failure. Any exception
      // other than ArgumentError escapes the try block and fails the test as well.
      ADD_FAILURE() << "accepted " << c.args.dump();
    } catch (const ArgumentError& error) {
      EXPECT_EQ(std::string(error.what()), c.text);
    }
  }
}

struct PlaceCase {
  std::string default_path;
  std::optional<std::string> folder;
  std::string name;
};

// starting_place splits a default path into a folder to open and a name to propose. Backslashes
// count as separators, so C:\x\Card.png gives folder C:/x and name Card.png. A folder path, or one
// ending in a slash, gives an empty name. A bare name gives no folder, and a file at the root
// keeps / as its folder.
TEST(SaveDialog, StartingPlaceFromDefaultPath) {
  // Only these two paths are folders, so the last segment of /home/u/Downloads/Card.png becomes
  // the proposed name.
  auto is_folder = [](const std::string& path) { return path == "/home/u/Downloads" || path == "/home/u"; };
  const PlaceCase cases[] = {
      {"/home/u/Downloads/Card.png", "/home/u/Downloads", "Card.png"},
      {"/home/u/Downloads", "/home/u/Downloads", ""},
      {"/home/u/Downloads/", "/home/u/Downloads", ""},
      {"Card.png", std::nullopt, "Card.png"},
      {"C:\\x\\Card.png", "C:/x", "Card.png"},
      {"/home/u\\Downloads\\Card.png", "/home/u/Downloads", "Card.png"},
      {"/Card.png", "/", "Card.png"},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto place = starting_place(c.default_path, is_folder);
    EXPECT_EQ(place.folder, c.folder) << c.default_path;
    EXPECT_EQ(place.name, c.name) << c.default_path;
  }
}

TEST(SaveDialog, DecodesFiltersTitleAndDefaultExtension) {
  Json options = {
      {"title", "Export"},
      {"defaultPath", "/home/u/Downloads/Card.png"},
      {"filters", {{{"name", "PNG image"}, {"extensions", {"png"}}}, {{"name", "Any"}, {"extensions", {"*"}}}}}};
  // With the png filter listed first, png becomes the default extension.
  auto request = decode_save_dialog(options, [](const std::string& p) { return p == "/home/u/Downloads"; });
  EXPECT_EQ(request.title, "Export");
  EXPECT_EQ(request.start_folder, "/home/u/Downloads");
  EXPECT_EQ(request.proposed_name, "Card.png");
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[0].name, "PNG image");
  EXPECT_EQ(request.default_extension, "png");

  // With no options at all, every optional field stays empty.
  auto bare = decode_save_dialog(Json::object(), [](const std::string&) { return false; });
  EXPECT_FALSE(bare.title);
  EXPECT_FALSE(bare.start_folder);
  EXPECT_FALSE(bare.default_extension);

  // A filter without its extensions list is rejected.
  EXPECT_THROW(decode_save_dialog({{"filters", {{{"name", "x"}}}}}, [](const std::string&) { return false; }),
               ArgumentError);
  // The extension is added only when the final segment has none. A dot in a folder name such as
  // /d.x does not count, and without a default the path stays as chosen.
  EXPECT_EQ(apply_default_extension("/d/Card", std::string("png")), "/d/Card.png");
  EXPECT_EQ(apply_default_extension("/d.x/Card.json", std::string("png")), "/d.x/Card.json");
  EXPECT_EQ(apply_default_extension("/d.x/Card", std::nullopt), "/d.x/Card");
}

// The page appends the extension to the dialog's answer by the same rule, so what it writes to is
// exactly the path the dialog granted.
TEST(SaveDialog, DefaultExtensionAsThePageReadsIt) {
  // A name ending in dots still gets the extension appended after them (Card. gives Card..png),
  // while a dot-file such as .hidden counts as already having an extension.
  const std::optional<std::string> png("png");
  for (const auto& [chosen, expected] : std::vector<std::pair<std::string, std::string>>{
           {"/d/Card.", "/d/Card..png"},
           {"/d/Card..", "/d/Card...png"},
           {"/d/My.Card", "/d/My.Card"},
           {"/d/.hidden", "/d/.hidden"},
           {"/d.x/Card", "/d.x/Card.png"},
       })
    EXPECT_EQ(apply_default_extension(chosen, png), expected) << chosen;
  // A leading dot on the default extension is not doubled: .png and png both give Card.png.
  EXPECT_EQ(apply_default_extension("/d/Card", std::string(".png")), "/d/Card.png");
}

TEST(SaveDialog, AsksAboutTheFileReallyWrittenOnlyWhenTheToolkitCouldNot) {
  // Only these two written paths exist.
  auto there = [](const std::string& path) { return path == "/d/Card.png" || path == "/Card.png"; };
  struct Case {
    std::string chosen, written;
    std::optional<std::string> message;
  };
  // A question is asked only when the written path differs from the chosen one and exists. The
  // message names the file and its folder, keeping / for the root.
  const Case cases[] = {
      {"/d/Card", "/d/Card.png",
       "A file named \u201cCard.png\u201d already exists in \u201c/d\u201d. Do you want to replace it?"},
      {"/Card", "/Card.png",
       "A file named \u201cCard.png\u201d already exists in \u201c/\u201d. Do you want to replace it?"},
      {"/d/Card.png", "/d/Card.png", std::nullopt},  // the toolkit asked about this very name
      {"/d/New", "/d/New.png", std::nullopt},        // nothing there
  };
  for (const auto& c : cases) {
    auto question = replace_question(c.chosen, c.written, there, "QuorvelEditor");
    ASSERT_EQ(question.has_value(), c.message.has_value()) << c.chosen;
    if (!question) continue;
    EXPECT_EQ(question->message, *c.message);
    EXPECT_EQ(question->title, "QuorvelEditor");
    ASSERT_EQ(question->buttons.size(), 2u);
    EXPECT_EQ(question->buttons[0].answer, kReplaceAnswer);
    EXPECT_EQ(question->buttons[1].answer, "Cancel");
  }
}

// The picker accepts only directory true, at most one folder, and an optional recursive flag.
TEST(FolderPicker, SingleFolderOnly) {
  auto is_folder = [](const std::string& path) { return path == "/home/u/out"; };
  auto request = decode_folder_picker(
      {{"directory", true}, {"multiple", false}, {"title", "Choose an export folder"}, {"defaultPath", "/home/u/out"}},
      is_folder);
  EXPECT_EQ(request.title, "Choose an export folder");
  EXPECT_EQ(request.start_folder, "/home/u/out");
  EXPECT_FALSE(request.recursive);
  EXPECT_TRUE(decode_folder_picker({{"directory", true}, {"recursive", true}}, is_folder).recursive);
  // Because gone is not a folder, its parent /home/u/out becomes the start folder.
  EXPECT_EQ(decode_folder_picker({{"directory", true}, {"defaultPath", "/home/u/out/gone"}}, is_folder).start_folder,
            "/home/u/out");
  // Rejected here: a file picker (directory false), several folders, a missing or non-boolean
  // directory flag, and arguments that are not an object.
  for (Json bad : {Json{{"directory", false}}, Json{{"directory", true}, {"multiple", true}}, Json::object(),
                   Json{{"directory", "yes"}}, Json("text")})
    EXPECT_THROW(decode_folder_picker(bad, is_folder), ArgumentError) << bad.dump();
}

}  // namespace
}  // namespace quorvel
