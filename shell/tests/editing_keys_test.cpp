/*
 * Checks the pure functions behind the shell's editing keys. They map a key chord to Undo or Redo,
 * name those commands for the engine and the page, read the page's answer about who handles
 * history, and spot keys that move the caret and chords that paste or cut. A chord is a keyval
 * plus flags for Control, Shift and any other modifier. For history, the page is first sent its
 * own cancelable event by a script that also embeds the editable-focus check; its reply names the
 * page, the engine or neither.
 */
#include "editing_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quorvel {
namespace {

using C = EditingCommand;

TEST(EditingKeys, CtrlZUndoesAndCtrlShiftZOrCtrlYRedoesWhateverTheLetterCase) {
  // Letters match in either case, so Caps Lock does not change the command. Shift turns Ctrl+Z
  // into Redo but makes Ctrl+Y nothing, and any other modifier or a non-letter keyval gives no
  // command.
  struct Case {
    std::uint32_t keyval;
    bool control;
    bool shift;
    bool other;
    std::optional<C> expected;
  };
  for (const Case& c : std::vector<Case>{
           {'z', true, false, false, C::Undo},
           {'Z', true, false, false, C::Undo},  // Caps Lock on
           {'Z', true, true, false, C::Redo},
           {'z', true, true, false, C::Redo},  // Shift with Caps Lock on
           {'y', true, false, false, C::Redo},
           {'Y', true, false, false, C::Redo},  // Caps Lock on
           {'Y', true, true, false, std::nullopt},
           {'z', false, false, false, std::nullopt},  // a letter typed
           {'Z', false, true, false, std::nullopt},
           {'y', false, false, false, std::nullopt},
           {'z', true, false, true, std::nullopt},  // Ctrl+Alt+Z, Ctrl+Super+Z
           {'y', true, false, true, std::nullopt},
           {'x', true, false, false, std::nullopt},
           {'a', true, false, false, std::nullopt},
           {0x05a0, true, false, false, std::nullopt},  // not a Latin letter
           {0xff52, true, false, false, std::nullopt},  // the Up key
       }) {
    // The braces build a KeyChord in the order keyval, control, shift, other.
    EXPECT_EQ(editing_command_for({c.keyval, c.control, c.shift, c.other}), c.expected)
        << "keyval " << c.keyval << " control " << c.control << " shift " << c.shift << " other " << c.other;
  }
}

TEST(EditingKeys, NamesTheEnginesCommands) {
  EXPECT_EQ(engine_command_name(C::Undo), "Undo");
  EXPECT_EQ(engine_command_name(C::Redo), "Redo");
}

TEST(EditingKeys, AsksThePageWithItsEventAndReadsItsAnswer) {
  EXPECT_EQ(page_history_event(C::Undo), "quorvel-undo");
  EXPECT_EQ(page_history_event(C::Redo), "quorvel-redo");
  for (C command : {C::Undo, C::Redo}) {
    const std::string script = history_key_script(command);
    // The script must embed the focus check and dispatch the command's own event as cancelable,
    // which lets a page handler call preventDefault on it.
    EXPECT_NE(script.find(editable_focus_script()), std::string::npos);
    EXPECT_NE(script.find("new Event('" + std::string(page_history_event(command)) + "', { cancelable: true })"),
              std::string::npos);
  }
  struct Case {
    std::string_view answer;
    HistoryAnswer expected;
  };
  // Only the exact lowercase words are read; a different case, a trailing space or an empty reply
  // all give None.
  for (const Case& c : std::vector<Case>{
           {"page", HistoryAnswer::Page},
           {"engine", HistoryAnswer::Engine},
           {"none", HistoryAnswer::None},
           {"", HistoryAnswer::None},
           {"Engine", HistoryAnswer::None},
           {"engine ", HistoryAnswer::None},
       }) {
    EXPECT_EQ(history_answer_from(c.answer), c.expected) << c.answer;
  }
}

TEST(EditingKeys, TellsThePageOfKeysThatMoveTheCaret) {
  struct Case {
    std::uint32_t keyval;
    bool moves;
  };
  // Home, the arrows, Page Up and Down, End; the keypad's; then letters, Return, BackSpace, Delete.
  for (const Case& c :
       {Case{0xff50, true}, Case{0xff51, true}, Case{0xff54, true}, Case{0xff57, true}, Case{0xff95, true},
        Case{0xff98, true}, Case{0xff9c, true}, Case{'a', false}, Case{'Z', false}, Case{0xff0d, false},
        Case{0xff08, false}, Case{0xffff, false}, Case{0xff9d, false}, Case{0xff58, false}}) {
    EXPECT_EQ(moves_caret(c.keyval), c.moves) << "keyval " << c.keyval;
  }
  // The detail tells the page whether the key also edited text: edit when true, caret otherwise.
  EXPECT_EQ(caret_event_script(false), "window.dispatchEvent(new CustomEvent('quorvel-caret', { detail: 'caret' }));");
  EXPECT_EQ(caret_event_script(true), "window.dispatchEvent(new CustomEvent('quorvel-caret', { detail: 'edit' }));");
}

TEST(EditingKeys, TellsPastesAndCutsFromOtherChords) {
  struct Case {
    KeyChord chord;
    bool edit;
  };
  // Ctrl+V and Ctrl+X in either case count, as do Shift+Insert and Shift+Delete. Adding Shift or
  // another modifier to Ctrl+V does not count, nor does the bare letter, and Ctrl+Insert is a
  // copy.
  for (const Case& c : {
           Case{{'v', true, false, false}, true}, Case{{'V', true, false, false}, true},     // Caps Lock
           Case{{'x', true, false, false}, true}, Case{{0xff63, false, true, false}, true},  // Shift+Insert
           Case{{0xffff, false, true, false}, true},                                         // Shift+Delete
           Case{{'v', true, true, false}, false},                                            // Ctrl+Shift+V
           Case{{'v', true, false, true}, false},                                            // with Alt
           Case{{'v', false, false, false}, false},                                          // the letter
           Case{{0xff63, true, false, false}, false},                                        // Ctrl+Insert copies
           Case{{0xffff, false, false, false}, false},                                       // Delete
       }) {
    EXPECT_EQ(pastes_or_cuts(c.chord), c.edit) << "keyval " << c.chord.keyval;
  }
}

}  // namespace
}  // namespace quorvel
