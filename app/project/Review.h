// Review (audit) mode of a project and its review password: the project
// tree's commands 561 (switch review mode) and 564 (set the password once).
//
// The password is kept twice, as salted slow hashes (never the text, never
// a reversible form): in the project record (strSHMima) and, as a check
// copy, in the project folder's mark database (Biaozhi.strFlag). Switching
// review mode off needs a password that matches both; a project where only
// one of them is set refuses, so clearing one copy by hand unlocks nothing.
//
// Wiring in the tree's dispatcher (m_pCurProject open):
//
//     case 561: OnSwitchReview(this, *m_pCurProject, closeWindows); break;
//     case 564: OnSetReviewPassword(this, *m_pCurProject); break;
//
// where closeWindows (CloseProjectWindows) closes every drawing and table
// window of the project and removes the tree's drawing nodes of the project
// and any current-node pointer into its drawings, tables or rows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class Project;
class wxWindow;

// Asks for the review password over parent: the typed text (UTF-8), or
// nothing when the user cancelled. The default runs CDialogMima.
using ReviewPasswordPrompt = std::function<std::optional<std::string>(wxWindow* parent)>;

// Closes every window that shows the project and drops every pointer into
// its drawings and rows held outside it (tree nodes of its drawings, the
// tree's current drawing and table), before those objects are freed.
// Returns false when a window refused to close; nothing has been changed then.
using CloseProjectWindows = std::function<bool(Project& project)>;

// The stored form of a review password: libsodium's crypto_pwhash_str with
// the interactive limits (salted; two calls give different texts).
std::string HashReviewPassword(std::string_view password);
// Whether password matches a stored form; false for an empty or damaged one.
bool VerifyReviewPassword(std::string_view stored, std::string_view password);

// Asks for the review password when one is set (prompt) and checks the text
// against both stored copies. True, without asking, when neither copy is
// set; false after "密码错误，请输入正确密码" when only one copy is set (no
// question then), the prompt is cancelled or the text matches not both;
// false after one message when the copies cannot be read.
bool ConfirmReviewPassword(wxWindow* parent, Project& project, const ReviewPasswordPrompt& prompt = {});

// Switches review mode on: the project record's review flag, and the formula
// and multiple of every row and related row copied into their pre-review
// fields, in the database (one transaction) and in the rows in memory. No
// password is asked. Shows one message and returns false on failure (then
// nothing has changed).
bool SwitchReviewOn(wxWindow* parent, Project& project);

// Switches review mode off. When a password is set, asks for it (prompt)
// and refuses with "密码错误，请输入正确密码" unless it matches both stored
// copies; a project with only one copy set refuses without asking. Then
// closes the project's windows (closeWindows), clears the review flag and
// removes for good what was deleted during the review (one transaction),
// and unloads the project: rows and drawings freed, database closed, so the
// next click on the project opens and loads it again. Returns true when
// review mode is off.
bool SwitchReviewOff(wxWindow* parent, Project& project, const CloseProjectWindows& closeWindows,
                     const ReviewPasswordPrompt& prompt = {});

// Command 561: SwitchReviewOff when the project is in review mode, else
// SwitchReviewOn.
void OnSwitchReview(wxWindow* parent, Project& project, const CloseProjectWindows& closeWindows,
                    const ReviewPasswordPrompt& prompt = {});

// Stores the review password's two copies (HashReviewPassword each) in one
// transaction over the project and its mark database: both or neither.
// Throws when they cannot be stored. No window code.
void StoreReviewPassword(Project& project, std::string_view password);

// Command 564: sets the review password once. Refuses with
// "本工程已经设置过审核密码，不允许再次设置！" when either copy is set;
// otherwise asks for it (prompt) and stores both copies, or neither. Returns
// true when a password was stored.
bool OnSetReviewPassword(wxWindow* parent, Project& project, const ReviewPasswordPrompt& prompt = {});
