// Undo and redo from the keyboard. The web engine keeps an undo stack for what is typed into the
// page's text fields and editable content, but binds no key to it: for the usual chords, while the
// keyboard focus is in editable content, the shell asks the page to take the step (the page knows
// which steps its own writes have outdated) and runs the engine's own command for a page that
// does not answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

enum class EditingCommand { Undo, Redo };

// One key press as the toolkit reports it. Caps Lock and Num Lock are not part of it.
struct KeyChord {
  std::uint32_t keyval = 0;  // the toolkit's key value; a Latin letter's is its code point
  bool control = false;
  bool shift = false;
  bool other = false;  // Alt, Super, Hyper or Meta held as well
};

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo. The letter is taken in either case (Caps Lock
// turns z into Z without Shift); any other chord is none of them.
std::optional<EditingCommand> editing_command_for(const KeyChord& chord);

// The engine's name of the command.
std::string_view engine_command_name(EditingCommand command);

// A script, evaluated in a world of the shell's own (apart from the page's scripts), that answers
// true when the keyboard focus is in content the user can edit: a text box or text area that is
// neither read-only nor disabled, or contentEditable content, looked for in the frames of the
// page's own origin that hold the focus (the bio preview's editable body, say).
std::string_view editable_focus_script();

// The page's event for a command: "quorvel-undo" or "quorvel-redo".
std::string_view page_history_event(EditingCommand command);

// What the shell does for a chord, as the script below answers.
enum class HistoryAnswer {
  None,    // the focus is not in editable content: nothing happens
  Page,    // the page took the step
  Engine,  // the page left it: the shell runs the engine's command
};

// A script, evaluated in the shell's world, that answers "none" when the focus is not in editable
// content, else dispatches the command's cancelable event at the page's window and answers
// "page" when the page cancelled it (it took the step) or "engine" when it did not.
std::string history_key_script(EditingCommand command);

// The answer the script gave; anything else than its three words is None.
HistoryAnswer history_answer_from(std::string_view answer);

// Whether a key moves the caret (the arrows, Home, End, Page Up and Page Down, on the keypad too).
// The page's undo history ends a run of typing where the caret moves, as the engines do; in the
// bio preview's frame, which runs none of the page's listeners, it learns of such keys and of mouse
// presses only from the shell.
bool moves_caret(std::uint32_t keyval);

// Whether a chord pastes or cuts (Ctrl+V, Ctrl+X, Shift+Insert, Shift+Delete): the edit it makes is
// a step of its own in the page's undo history, not part of a run of typing.
bool pastes_or_cuts(const KeyChord& chord);

// A script, evaluated in the shell's world before the view handles the key or mouse press, that
// dispatches "quorvel-caret" at the page's window; its detail is "edit" when the press pastes or
// cuts (a middle click pastes), else "caret".
std::string caret_event_script(bool edit);

}  // namespace quorvel
